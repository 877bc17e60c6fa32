// Records with their details and sub-details, and pictures named by a field.

#include "platform/printing/PrintingJob.h"
#include "platform/printing/tests/PrintingFixture.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// A page a record: its name, a line a detail with its sub-details under it,
// a footer after the details with the record's remark; the record's photo
// and each detail's picture.
QByteArray DetailsTemplate()
{
    // The footer's text ends with [Matiere], a field that the records themselves lack. It must
    // come out empty there: a value would mean that the last detail was still being read after the
    // details had ended.
    return R"json({"pages": [{"width": 400, "height": 600, "margins": 10, "bands": [
        {"type": "masterData", "dataset": "Donnees", "height": 60, "forceNewPage": true, "views": [
          {"type": "memo", "name": "Nom", "x": 0, "y": 0, "width": 200, "height": 20, "text": "[Nom]"},
          {"type": "picture", "name": "Photo", "x": 300, "y": 0, "width": 40, "height": 50, "text": "[Photo]"}]},
        {"type": "detailData", "dataset": "Details", "height": 20, "views": [
          {"type": "memo", "name": "Matiere", "x": 0, "y": 0, "width": 200, "height": 20,
           "text": "[Matiere] ([Nom])"},
          {"type": "picture", "name": "Icone", "x": 300, "y": 0, "width": 20, "height": 20, "text": "[Icone]"}]},
        {"type": "subDetailData", "dataset": "SousDetails", "height": 20, "views": [
          {"type": "memo", "name": "Unite", "x": 20, "y": 0, "width": 200, "height": 20,
           "text": "[Unite]: [Lettre] [Matiere]"}]},
        {"type": "detailFooter", "height": 20, "views": [
          {"type": "memo", "name": "Remarque", "x": 0, "y": 0, "width": 300, "height": 20,
           "text": "Remarque : [Remarque][Matiere]"}]}]}]})json";
}

QStringList TextsOf(const TReportPage &page)
{
    return page.Texts();
}

// Gives the images in the order of the page's items. An empty list means that the view drew no
// picture at all, which is how the tests recognise a refused or missing file.
QList<QImage> PicturesOf(const TReportPage &page, const QString &view)
{
    QList<QImage> images;
    for (const TPageItem &item : page.items)
        if (item.viewName == view && item.kind == TPageItemKind::Picture)
            images << item.image;
    return images;
}

// Makes a valid PNG in memory, 8 x 8 pixels of one colour, so that a single pixel is enough to
// tell which file a picture came from.
QByteArray PngDetails(QColor colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Each record's details are its own, in order; a sub-detail reads its own
// fields, then its detail's, then the record's; a band after the details
// reads the record again. Deeper elements are not read.
TEST(PrintingDetails, NestedElementsAreDetailsOfTheirRecord)
{
    // Some entries are only parts of an element, so the tests join them into one string before
    // making the data file. The joined text has three elements under the root. The element Plus
    // carries its own Lettre "X", which must not replace the "B" of the sub-detail around it.
    const QStringList records = {
        R"(<Eleve Nom="Léa" Remarque="Bien">)",
        R"(<Matiere Matiere="Français"><Unite Unite="U1" Lettre="B"><Plus Lettre="X"/></Unite>)",
        R"(<Unite Unite="U2" Lettre="V"/></Matiere>)",
        R"(<Matiere Matiere="Math"/>)",
        R"(</Eleve>)",
        R"(<Eleve Nom="Marc" Remarque="Assez bien"><Matiere Matiere="Éveil"/></Eleve>)",
        R"(<Eleve Nom="Zoé"/>)",
    };
    QList<TPrintingRecord> lus;
    QString error;
    ASSERT_TRUE(ReadPrintingRecords(PrintingData({records.join(QString())}), lus, &error))
        << error.toStdString();
    ASSERT_EQ(lus.size(), 3);
    ASSERT_EQ(lus[0].Children.size(), 2);
    ASSERT_EQ(lus[0].Children[0].Children.size(), 2);
    // U1 contains the element Plus in the XML, yet it has no children here: reading stops at the
    // sub-detail level.
    EXPECT_TRUE(lus[0].Children[0].Children[0].Children.isEmpty());
    EXPECT_EQ(lus[0].Children[0].Children[1].Value("Lettre"), "V");

    PrintingRunFolder run;
    TPrintingJob job;
    ASSERT_TRUE(job.Load(run.Write(DetailsTemplate(), PrintingData({records.join(QString())}), {})))
        << job.ErrorText().toStdString();
    ASSERT_TRUE(job.Report().Prepare()) << job.Report().ErrorText().toStdString();
    const auto &pages = job.Report().Pages();
    ASSERT_EQ(pages.size(), 3u);
    // In "U1: B Français" the first two values come from the sub-detail and the last from its
    // detail. In "Math (Léa)" the name comes from the record. The footer shows no subject after
    // "Bien".
    EXPECT_EQ(TextsOf(pages[0]), (QStringList{"Léa", "Français (Léa)", "U1: B Français", "U2: V Français",
                                              "Math (Léa)", "Remarque : Bien"}));
    EXPECT_EQ(TextsOf(pages[1]),
              (QStringList{"Marc", QStringLiteral("Éveil (Marc)"), "Remarque : Assez bien"}));
    // Without details the footer is not printed either, so the name stands alone on the page.
    EXPECT_EQ(TextsOf(pages[2]), QStringList{QStringLiteral("Zoé")});
}

// A picture view takes the file its field names beside the data file; a
// path elsewhere, a missing file or an absent field draws nothing.
TEST(PrintingDetails, PicturesComeFromFilesOfTheRun)
{
    PrintingRunFolder run;
    run.Put(QStringLiteral("12.png"), PngDetails(Qt::red));
    run.Put(QStringLiteral("icone.png"), PngDetails(Qt::blue));
    // A second folder holds a real, readable PNG, so when it is not drawn the reason is its place
    // and not a missing or damaged file.
    QTemporaryDir ailleurs;
    QFile dehors(ailleurs.filePath(QStringLiteral("dehors.png")));
    ASSERT_TRUE(dehors.open(QIODevice::WriteOnly));
    dehors.write(PngDetails(Qt::green));
    dehors.close();
    // The icon "../icone.png" of record B has a namesake inside the run's folder. Code that kept
    // just the last part of the path would draw that one, and the checks on the second page would
    // fail.
    const QStringList records = {
        R"(<Eleve Nom="A" Photo="12.png"><Matiere Matiere="M" Icone="icone.png"/></Eleve>)",
        QStringLiteral(R"(<Eleve Nom="B" Photo="%1"><Matiere Matiere="M" Icone="../icone.png"/></Eleve>)")
            .arg(dehors.fileName()),
        R"(<Eleve Nom="C" Photo="absente.png"><Matiere Matiere="M"/></Eleve>)",
        R"(<Eleve Nom="D"/>)",
    };
    TPrintingJob job;
    ASSERT_TRUE(job.Load(run.Write(DetailsTemplate(), PrintingData(records), {})))
        << job.ErrorText().toStdString();
    ASSERT_TRUE(job.Report().Prepare()) << job.Report().ErrorText().toStdString();
    const auto &pages = job.Report().Pages();
    ASSERT_EQ(pages.size(), 4u);
    const QList<QImage> photo = PicturesOf(pages[0], QStringLiteral("Photo"));
    ASSERT_EQ(photo.size(), 1);
    // The point (2, 2) lies well inside the 8 x 8 source image, which has the same colour
    // throughout.
    EXPECT_EQ(QColor(photo[0].pixel(2, 2)), QColor(Qt::red));
    const QList<QImage> icone = PicturesOf(pages[0], QStringLiteral("Icone"));
    ASSERT_EQ(icone.size(), 1);
    EXPECT_EQ(QColor(icone[0].pixel(2, 2)), QColor(Qt::blue));
    // The three pages cover different reasons for drawing nothing: B has an absolute path and a
    // path through the parent folder, C a missing file and a detail without Icone, D no Photo and
    // no detail.
    for (size_t p = 1; p < 4; ++p) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(PicturesOf(pages[p], QStringLiteral("Photo")).isEmpty());
        EXPECT_TRUE(PicturesOf(pages[p], QStringLiteral("Icone")).isEmpty());
    }
}

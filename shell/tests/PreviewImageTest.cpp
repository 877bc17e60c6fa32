/*
 * Checks the two ways a picture reaches the preview: StretchBitmap, which resamples one image into
 * another, and the preview window, which shows a bitmap or a file and puts its caption in the
 * title. Uni supplies pictures of a single colour, so that one pixel is enough to tell whether the
 * picture was drawn.
 */
#include "shell/Frm_PreviewImage.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>

namespace {

QImage Uni(QSize taille, QImage::Format format, QRgb couleur)
{
    QImage image(taille, format);
    // In an indexed image fill() takes a position in the colour table, not a colour: the table
    // must hold the colour first, and 0 then means its only entry.
    if (format == QImage::Format_Indexed8) {
        image.setColorTable({couleur});
        image.fill(0);
    } else {
        image.fill(couleur);
    }
    return image;
}

// The picture takes the destination's size; other formats than 24 and 32
// bits come out in 32 bits; nothing to draw into, or nothing drawn, leaves
// the destination as it was.
TEST(StretchBitmap, ResamplesIntoTheDestinationsSize)
{
    const QRgb rouge = qRgb(200, 10, 10);
    struct Cas
    {
        const char *nom;
        QImage source;
        QSize destination;
        bool simple;
        int profondeur;
    } cas[] = {
        {"same size", Uni({40, 30}, QImage::Format_RGB32, rouge), {40, 30}, false, 32},
        {"smaller", Uni({108, 144}, QImage::Format_RGB32, rouge), {72, 96}, false, 32},
        {"24 bits kept", Uni({20, 20}, QImage::Format_RGB888, rouge), {10, 10}, false, 24},
        {"8 bits made 32", Uni({20, 20}, QImage::Format_Indexed8, rouge), {20, 20}, false, 32},
        {"plain stretch", Uni({20, 20}, QImage::Format_RGB32, rouge), {50, 10}, true, 32},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        QImage destination(c.destination, QImage::Format_RGB32);
        // White differs from the red source, so a destination that was never drawn fails the pixel
        // check. That check reads the centre, for instance (36, 48) in the 72 by 96 case.
        destination.fill(Qt::white);
        StretchBitmap(c.source, destination, c.simple);
        EXPECT_EQ(destination.size(), c.destination);
        EXPECT_EQ(destination.depth(), c.profondeur);
        EXPECT_EQ(QColor(destination.pixel(c.destination.width() / 2, c.destination.height() / 2)).rgb(),
                  QColor(rouge).rgb());
    }
    QImage vide;
    StretchBitmap(Uni({5, 5}, QImage::Format_RGB32, rouge), vide, false);
    EXPECT_TRUE(vide.isNull());
    QImage blanc(8, 8, QImage::Format_RGB32);
    blanc.fill(Qt::white);
    StretchBitmap(QImage(), blanc, false);
    EXPECT_EQ(blanc.pixel(4, 4), qRgb(255, 255, 255));
}

TEST(PreviewImage, ShowsABitmapOrAFileUnderItsCaption)
{
    TFrmPreviewImage apercu;
    const QImage image = Uni({60, 80}, QImage::Format_RGB32, qRgb(0, 90, 0));
    apercu.ShowBitmap(image, QStringLiteral("DUPONT Léa"));
    EXPECT_EQ(apercu.windowTitle(), QStringLiteral("DUPONT Léa"));
    EXPECT_EQ(apercu.imgApercu->pixmap().size(), QSize(60, 80));

    QTemporaryDir dossier;
    ASSERT_TRUE(image.save(dossier.filePath(QStringLiteral("photo.png"))));
    // ShowFile gets folder and file name apart, and QTemporaryDir::path() has no closing slash, so
    // it is added here.
    const QString chemin = dossier.path() + QLatin1Char('/');
    ASSERT_TRUE(apercu.ShowFile(chemin, QStringLiteral("photo.png")));
    EXPECT_EQ(apercu.windowTitle(), QStringLiteral("photo.png"));
    EXPECT_FALSE(apercu.ShowFile(chemin, QStringLiteral("absente.png")));
    EXPECT_EQ(apercu.windowTitle(), QStringLiteral("photo.png")) << "a missing file changes nothing";
}

} // namespace

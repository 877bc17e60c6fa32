/*
 * Checks the shared picture lists by their pixels: icons are rendered to images of one format,
 * then tested for size, for how much is drawn and for differences between pictures with different
 * meanings. A table gives each list its size and the indexes to check. The last test compares
 * nothing; it paints the lists on one sheet and saves it for a person to look at.
 */
#include "model/school/ui/ImagesPartagees.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <string>

using namespace ImagesPartagees;

namespace {

// One common pixel format lets two renderings be compared directly and gives qAlpha a real alpha
// channel to read.
QImage Rendu(const QIcon &icone, QSize taille)
{
    return icone.pixmap(taille).toImage().convertToFormat(QImage::Format_ARGB32);
}

int PixelsVisibles(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return n;
}

struct Liste
{
    const char *nom;
    const QList<QIcon> &(*images)();
    QSize taille;
    int nombre; // pictures at least
    QList<int> dessinees; // indexes the windows draw
    // Compared pair by pair; an index given here but not in dessinees gets no check of its size or
    // its drawn area.
    QList<int> distinctes; // pictures that must not look alike
};

TEST(ImagesPartagees, EveryIndexTheWindowsUseDrawsAPictureOfItsSizeAndMeaningsStayApart)
{
    const Liste listes[] = {
        {"img16", img16, {16, 16}, 23,
         {kDateLibre, kFait, 7, kRefuse, kAggravation, kCourrier, kAjourne, kNonAjourne, 17, 18, kDiffere},
         {kAggravation, kCourrier, kPeriodeOuverte, kAjourne, kNonAjourne, kDiffere, kPeriodeFermee, kFait,
          kRefuse}},
        {"imgQuio16", imgQuio16, {16, 16}, 16,
         {kCoche, kCroix, kIntrouvable, kCoteRefusee, kSynchronisation, kErreur, kCadenas},
         {kCoche, kCroix, kIntrouvable, kCoteRefusee, kSynchronisation, kErreur, kCadenas}},
        {"imageEval1", imageEval1, {19, 19}, 8, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}},
        {"imageEval2", imageEval2, {21, 19}, 4, {1, 2, 3}, {1, 2, 3}},
        {"imageEval3", imageEval3, {66, 17}, 4, {1, 2, 3}, {1, 2, 3}},
        {"imageEval5", imageEval5, {21, 19}, 6, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
    };
    for (const Liste &l : listes) {
        SCOPED_TRACE(std::string(l.nom));
        const QList<QIcon> &images = l.images();
        // Ends the whole test on a short list, before at() is asked for an index past its end;
        // nombre must therefore exceed the indexes given for the list.
        ASSERT_GE(images.size(), l.nombre);
        EXPECT_EQ(&images, &l.images()) << "drawn once and kept";
        for (int i : l.dessinees) {
            SCOPED_TRACE("index " + std::to_string(i));
            ASSERT_FALSE(images.at(i).isNull());
            EXPECT_EQ(images.at(i).availableSizes().value(0), l.taille);
            // For 16 x 16 the visible count must lie strictly between 16 and 256; for 66 x 17,
            // between 70 (1122 / 16, rounded down) and 1122.
            const QImage rendu = Rendu(images.at(i), l.taille);
            // More than a stray pixel, less than a filled square.
            EXPECT_GT(PixelsVisibles(rendu), rendu.width() * rendu.height() / 16);
            EXPECT_LT(PixelsVisibles(rendu), rendu.width() * rendu.height());
        }
        // b starts after a, so each pair is compared once: nine pictures give 36 comparisons.
        for (int a = 0; a < l.distinctes.size(); ++a)
            for (int b = a + 1; b < l.distinctes.size(); ++b)
                EXPECT_NE(Rendu(images.at(l.distinctes.at(a)), l.taille),
                          Rendu(images.at(l.distinctes.at(b)), l.taille))
                    << l.distinctes.at(a) << " and " << l.distinctes.at(b) << " look alike";
    }
}

TEST(ImagesPartagees, TheEvaluationListsDrawNothingForIndexZero)
{
    for (const auto liste : {imageEval1, imageEval2, imageEval3, imageEval5})
        EXPECT_TRUE(liste().at(0).isNull());
}

// A sheet of every list, one row each, kept in the build folder to look at.
TEST(ImagesPartagees, SheetOfTheListsIsKept)
{
    const QList<const QList<QIcon> *> listes = {&img16(), &imgQuio16(), &imageEval1(), &imageEval2(),
                                                &imageEval3(), &imageEval5()};
    const int pas = 72;
    // 23 columns of 72 and 6 rows of 24 give 1656 x 144. A picture 66 wide still fits its cell,
    // but a list of more than 23 would be cut at the right edge.
    QImage feuille(pas * 23, 24 * listes.size(), QImage::Format_ARGB32);
    feuille.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved.
        QPainter p(&feuille);
        for (int l = 0; l < listes.size(); ++l)
            for (int i = 0; i < listes.at(l)->size(); ++i) {
                const QIcon &icone = listes.at(l)->at(i);
                // A null icon leaves its cell white, so that columns still match indexes.
                if (!icone.isNull())
                    p.drawPixmap(i * pas + 2, l * 24 + 2, icone.pixmap(icone.availableSizes().value(0)));
            }
    }
    const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dossier));
    EXPECT_TRUE(feuille.save(dossier + QStringLiteral("/images_partagees.png")));
}

} // namespace

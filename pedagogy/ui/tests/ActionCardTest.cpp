// The action card: defaults, clamps, repaint on change only, the disabled
// card, the icon's place and the hover state through the mouse.

#include "pedagogy/ui/ActionCard.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Whether a colour is drawn somewhere in a rectangle of the card's picture.
bool ContientCouleur(const QImage &image, const QRect &zone, const QColor &couleur)
{
    // QRect's bottom() and right() are the last row and column inside it, hence <= in both loops.
    // The zone must lie within the picture, and one matching pixel is enough, so antialiased edges
    // do not matter.
    for (int y = zone.top(); y <= zone.bottom(); ++y)
        for (int x = zone.left(); x <= zone.right(); ++x)
            if (image.pixelColor(x, y).rgb() == couleur.rgb())
                return true;
    return false;
}

// The strip near the right edge where the arrow is looked for. On the default 180 x 52 card it
// starts at (165, 20) and covers x 165 to 172 and y 20 to 32.
QRect ZoneChevron(const TActionCard &c)
{
    return {c.width() - 15, c.height() / 2 - 6, 8, 13};
}

// Drawn to screen and every pending paint done.
void AfficheCarte(QWidget &w)
{
    w.show();
    // A fatal assertion needs a function returning void, and its failure leaves this helper, not
    // the calling test.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Paints still queued after the exposure would otherwise be counted later, as if a setter had
    // caused them.
    QApplication::processEvents();
}

} // namespace

TEST(ActionCard, Defauts)
{
    TActionCard c;
    EXPECT_EQ(c.size(), QSize(180, 52));
    EXPECT_EQ(c.Title(), QStringLiteral("Action"));
    EXPECT_EQ(c.SubTitle(), QStringLiteral("Description"));
    EXPECT_TRUE(c.Icon().isNull());
    EXPECT_EQ(c.CornerRadius(), 10);
    EXPECT_EQ(c.IconAreaWidth(), 34);
    EXPECT_FALSE(c.Selected());
    const struct
    {
        QColor valeur;
        QColor attendu;
    } couleurs[] = {{c.BackColor(), Qt::white},
                    {c.CardColor(), Qt::white},
                    {c.IconBackColor(), Qt::white},
                    {c.BorderColor(), QColor(221, 225, 230)},
                    {c.TitleColor(), QColor(39, 83, 138)},
                    {c.SubTitleColor(), QColor(110, 118, 132)},
                    {c.ArrowColor(), QColor(44, 108, 181)},
                    {c.HoverColor(), QColor(234, 240, 244)},
                    {c.SelectedColor(), QColor(250, 241, 232)},
                    {c.SelectedBorderColor(), QColor(44, 108, 181)}};
    for (const auto &k : couleurs)
        EXPECT_EQ(k.valeur, k.attendu) << k.attendu.name().toStdString();
}

// The same number goes to both setters, which have different lower limits: 2 for the radius, 20
// for the icon area. Given 19, the radius stays 19 while the area becomes 20; 48 passes through
// both unchanged.
TEST(ActionCard, Bornes)
{
    const struct
    {
        int donne, rayon, zone;
    } cas[] = {{0, 2, 20}, {1, 2, 20}, {2, 2, 20}, {10, 10, 20}, {19, 19, 20}, {20, 20, 20}, {48, 48, 48}};
    for (const auto &k : cas) {
        TActionCard c;
        c.SetCornerRadius(k.donne);
        c.SetIconAreaWidth(k.donne);
        EXPECT_EQ(c.CornerRadius(), k.rayon) << k.donne;
        EXPECT_EQ(c.IconAreaWidth(), k.zone) << k.donne;
    }
}

TEST(ActionCard, RedessineSeulementAuChangement)
{
    TActionCard c;
    AfficheCarte(c);
    // Showing may paint more than once depending on the platform, so later counts are compared
    // with this one rather than with a fixed number.
    const int depart = c.PaintCount();
    ASSERT_GT(depart, 0);
    // These four calls repeat the card's default values, so none may cause a paint.
    c.SetSelected(false);
    c.SetTitle(QStringLiteral("Action"));
    c.SetArrowColor(QColor(44, 108, 181));
    c.SetCornerRadius(10);
    // Qt queues repaints until events are processed; without this call the equality below would
    // hold even if a setter had asked for one.
    QApplication::processEvents();
    EXPECT_EQ(c.PaintCount(), depart) << "the same values asked again";
    c.SetSelected(true);
    QApplication::processEvents();
    EXPECT_GT(c.PaintCount(), depart);
    const int apres = c.PaintCount();
    c.SetSelected(true);
    QApplication::processEvents();
    EXPECT_EQ(c.PaintCount(), apres);

    // Selected: the selected colours, border and body.
    const QImage image = c.grab().toImage();
    // grab() paints the card again, so the picture is taken after the last comparison of counts.
    // The first point is on the left edge at mid-height; the second, (150, 46), is in the body
    // below and left of the arrow.
    EXPECT_EQ(image.pixelColor(1, c.height() / 2).rgb(), c.SelectedBorderColor().rgb());
    EXPECT_EQ(image.pixelColor(c.width() - 30, c.height() - 6).rgb(), c.SelectedColor().rgb());
}

TEST(ActionCard, ClicSurLAppuiEtCarteDesactivee)
{
    TActionCard c;
    AfficheCarte(c);
    QSignalSpy clics(&c, &TActionCard::OnClick);
    // Press and release are sent apart to show which of them fires; (90, 26) is the middle of the
    // default card.
    QTest::mousePress(&c, Qt::LeftButton, {}, QPoint(90, 26));
    EXPECT_EQ(clics.count(), 1) << "the click fires on the press";
    QTest::mouseRelease(&c, Qt::LeftButton, {}, QPoint(90, 26));
    EXPECT_EQ(clics.count(), 1);
    QTest::mouseClick(&c, Qt::RightButton, {}, QPoint(90, 26));
    EXPECT_EQ(clics.count(), 1) << "only the left button clicks";
    // Taken while the card is enabled, this gives the disabled picture below something to differ
    // from.
    EXPECT_TRUE(ContientCouleur(c.grab().toImage(), ZoneChevron(c), c.ArrowColor()));

    c.setEnabled(false);
    QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(90, 26));
    EXPECT_EQ(clics.count(), 1) << "a disabled card ignores clicks";
    const QImage grise = c.grab().toImage();
    const QColor gris = c.palette().color(QPalette::Disabled, QPalette::WindowText);
    EXPECT_TRUE(ContientCouleur(grise, ZoneChevron(c), gris));
    EXPECT_FALSE(ContientCouleur(grise, ZoneChevron(c), c.ArrowColor()));
    // A disabled widget's palette() has Disabled as its current group, so this Button colour is
    // the disabled one.
    EXPECT_EQ(grise.pixelColor(c.width() - 30, c.height() - 6).rgb(),
              c.palette().color(QPalette::Button).rgb());
}

// The expected places centre the icon on (19, 26), but never left of 6 nor above 0. A 16 x 16 icon
// gives 19 - 8 = 11 and 26 - 8 = 18; a 30 wide one would give 4 and is held at 6; a 60 high one
// would give -4 and is held at 0.
TEST(ActionCard, PlaceDeLIcone)
{
    const struct
    {
        QSize taille;
        QPoint attendu;
    } cas[] = {{{16, 16}, {11, 18}},
               {{24, 24}, {7, 14}},
               {{40, 20}, {6, 16}},
               {{30, 30}, {6, 11}},
               {{16, 60}, {11, 0}}};
    for (const auto &k : cas) {
        TActionCard c;
        QPixmap icone(k.taille);
        icone.fill(QColor(200, 0, 0));
        c.SetIcon(icone);
        EXPECT_EQ(c.IconPosition(), k.attendu) << k.taille.width() << 'x' << k.taille.height();
        const QImage image = c.grab().toImage();
        // One pixel inside the icon's corner, so the check proves the icon is drawn where
        // IconPosition() says.
        const QPoint p = c.IconPosition() + QPoint(1, 1);
        EXPECT_EQ(image.pixelColor(p.x(), std::min(p.y(), c.height() - 1)).rgb(), QColor(200, 0, 0).rgb());
    }
    TActionCard c;
    const QImage png(8, 8, QImage::Format_ARGB32);
    c.SetIconPNG(nullptr);
    EXPECT_TRUE(c.Icon().isNull());
    c.SetIconPNG(&png);
    EXPECT_EQ(c.Icon().size(), QSize(8, 8));
}

TEST(ActionCard, SurvolParLaSouris)
{
    // The card sits in a larger host so that the mouse has somewhere to go outside it: the card
    // spans (10, 10) to (189, 61), and (250, 100) is clear of it.
    QWidget hote;
    hote.resize(300, 120);
    auto *c = new TActionCard(&hote);
    c->move(10, 10);
    AfficheCarte(hote);
    const QPoint corps(c->width() - 30, c->height() - 6);
    EXPECT_EQ(c->grab().toImage().pixelColor(corps).rgb(), c->CardColor().rgb());
    // Starting outside makes the next move a real entry into the card, wherever the pointer was
    // before.
    QTest::mouseMove(&hote, QPoint(250, 100));
    QTest::mouseMove(c, QPoint(90, 26));
    QApplication::processEvents();
    EXPECT_TRUE(c->Hovered());
    EXPECT_EQ(c->grab().toImage().pixelColor(corps).rgb(), c->HoverColor().rgb());
    QTest::mouseMove(&hote, QPoint(250, 100));
    QApplication::processEvents();
    EXPECT_FALSE(c->Hovered());
    EXPECT_EQ(c->grab().toImage().pixelColor(corps).rgb(), c->CardColor().rgb());
}

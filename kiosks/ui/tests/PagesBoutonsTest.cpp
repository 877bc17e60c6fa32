// The kiosks' touch grids: where the buttons and frames go, what a touch
// says, and the selection mark.
#include "kiosks/ui/PagesBoutons.h"

#include "shell/ButtonEx.h"
#include "shell/CadrePhoto.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(PagesBoutons, ButtonsFillTheirRowsThenStartANewOne)
{
    // The place follows from the index: x is 50 + 120 × (index % parRangee) and y is 100 + 120 ×
    // (index / parRangee). Index 27 with seven a row is column 6, row 3, hence 770 and 460.
    struct Cas
    {
        int parRangee;
        int index;
        QPoint place;
    };
    const QList<Cas> cas = {
        {6, 0, {50, 100}},  {6, 5, {650, 100}}, {6, 6, {50, 220}},   // the years
        {7, 6, {770, 100}}, {7, 7, {50, 220}},  {7, 27, {770, 460}}, // the classes, 28 a page
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.index);
        TGrilleBoutons grille(c.parRangee);
        QList<TBoutonGrille> boutons;
        // Filled just up to the index tested, which makes the button under test the last one. Its
        // tag starts from 100, so a tag mistaken for an index would be noticed.
        for (int i = 0; i <= c.index; ++i)
            boutons << TBoutonGrille{QStringLiteral("B%1").arg(i), 100 + i, QStringLiteral("K%1").arg(i),
                                     false};
        grille.SetBoutons(boutons);
        ASSERT_EQ(grille.Boutons().size(), c.index + 1);
        TButtonEx *b = grille.Boutons().at(c.index);
        EXPECT_EQ(b->pos(), c.place);
        EXPECT_EQ(b->size(), QSize(100, 100));
        EXPECT_EQ(b->Tag, 100 + c.index);
        EXPECT_EQ(b->property("Hint").toString(), QStringLiteral("K%1").arg(c.index));
    }
}

TEST(PagesBoutons, ATouchSaysWhichAndAToggleKeepsItsState)
{
    TGrilleBoutons grille(7);
    grille.resize(1000, 600);
    grille.show();
    QSignalSpy touches(&grille, &TGrilleBoutons::Clique);
    grille.SetBoutons(
        {{QStringLiteral("DIRECTION"), 3, {}, false}, {QStringLiteral("OUVRIERS"), 8, {}, true}}, true);
    EXPECT_FALSE(grille.Boutons().at(0)->Down());
    EXPECT_TRUE(grille.Boutons().at(1)->Down());
    QTest::mouseClick(grille.Boutons().at(1), Qt::LeftButton);
    // Asserted rather than expected, because first() on an empty spy is not allowed.
    ASSERT_EQ(touches.size(), 1);
    // The signal carries the position in the set, 1, and not the tag, 8.
    EXPECT_EQ(touches.first().first().toInt(), 1);
    // A new set replaces the old one.
    grille.SetBoutons({{QStringLiteral("1ere année"), 1, {}, false}});
    EXPECT_EQ(grille.Boutons().size(), 1);
    // The second argument was left out this time, so the new button is no longer a toggle although
    // the earlier set was.
    EXPECT_FALSE(grille.Boutons().first()->AllowUp());
}

TEST(PagesBoutons, ThreeRowsOfSevenFramesAndTheSelectedOneMarked)
{
    TPagePhotos page;
    page.resize(1000, 700);
    page.show();
    QSignalSpy touches(&page, &TPagePhotos::Clique);
    QList<TPhotoGrille> photos;
    QImage visage(40, 50, QImage::Format_RGB32);
    visage.fill(Qt::red);
    // Three rows of seven. A single photo has a picture, index 3, and a single one is selected,
    // index 20, so their neighbours check the opposite case.
    for (int i = 0; i < 21; ++i)
        photos << TPhotoGrille{QStringLiteral("NOM%1").arg(i), QStringLiteral("Prénom"),
                               i == 3 ? visage : QImage(), i == 20};
    page.SetPhotos(photos);
    ASSERT_EQ(page.Cadres().size(), 21);
    EXPECT_EQ(page.Cadres().at(7)->pos(), QPoint(50, 270));
    // Index 20 is column 6, row 2. Columns are 120 apart as for the buttons, but rows are 170
    // apart: 270 for row 1, 440 for row 2.
    EXPECT_EQ(page.Cadres().at(20)->pos(), QPoint(770, 440));
    EXPECT_FALSE(page.Cadres().at(3)->Bitmap().isNull());
    EXPECT_TRUE(page.Cadres().at(4)->Bitmap().isNull());
    EXPECT_TRUE(page.Cadres().at(20)->StatusVisible());
    EXPECT_EQ(page.Cadres().at(20)->Status(), QStringLiteral("Sélectionné"));
    EXPECT_FALSE(page.Cadres().at(0)->StatusVisible());
    QTest::mouseClick(page.Cadres().at(9), Qt::LeftButton);
    ASSERT_EQ(touches.size(), 1);
    // As with the buttons, a touch reports the index of the frame.
    EXPECT_EQ(touches.first().first().toInt(), 9);
}

} // namespace

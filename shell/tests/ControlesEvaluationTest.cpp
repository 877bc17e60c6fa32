#include "shell/BulletinEvaluation.h"
#include "shell/EvaluationButton.h"
#include "shell/OutlookTabs.h"

#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Three subjects: two units, none, four units.
struct GrilleTrois
{
    GrilleTrois()
    {
        grille.SetLargeurMatiere(100);
        grille.SetLargeurUnites(400);
        grille.SetHauteurLigne(40);
        auto *a = grille.AjouteMatiere(QStringLiteral("Français"));
        a->AjouteUnite(QStringLiteral("FR1"), QStringLiteral("Lire"));
        a->AjouteUnite(QStringLiteral("FR2"), QStringLiteral("Écrire"));
        grille.AjouteMatiere(QStringLiteral("Vide"));
        auto *c = grille.AjouteMatiere(QStringLiteral("Math"));
        for (int i = 1; i <= 4; ++i)
            c->AjouteUnite(QStringLiteral("M%1").arg(i), QStringLiteral("Unité %1").arg(i));
        grille.resize(grille.sizeHint());
        grille.show();
    }
    TBulletinEvaluation grille;
};

// Cells share the unit area of their row; a point finds its cell, the
// subject column and a row without unit find none.
TEST(BulletinEvaluation, CellsShareTheUnitAreaAndPointsFindThem)
{
    GrilleTrois g;
    EXPECT_EQ(g.grille.RowCount(), 3);
    EXPECT_EQ(g.grille.sizeHint(), QSize(500, 121));
    EXPECT_EQ(g.grille.RectUnite(0, 1), QRect(300, 0, 200, 40));
    EXPECT_EQ(g.grille.RectUnite(2, 3), QRect(400, 80, 100, 40));
    EXPECT_TRUE(g.grille.RectUnite(1, 0).isNull());
    const struct
    {
        QPoint point;
        bool trouve;
        int ligne, unite;
    } cas[] = {
        {{150, 10}, true, 0, 0},    {{299, 39}, true, 0, 0},     {{300, 0}, true, 0, 1},
        {{499, 100}, true, 2, 3},   {{50, 10}, false, -1, -1},   {{250, 50}, false, -1, -1},
        {{500, 10}, false, -1, -1}, {{250, 125}, false, -1, -1},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        int ligne = 7, unite = 7;
        EXPECT_EQ(g.grille.CelluleA(c.point, ligne, unite), c.trouve);
        EXPECT_EQ(ligne, c.ligne);
        EXPECT_EQ(unite, c.unite);
    }
}

// A click selects its cell and tells both events; a click outside the
// units changes nothing; the arrows move over the rows with units.
TEST(BulletinEvaluation, ClicksAndArrowsSelectCells)
{
    GrilleTrois g;
    QSignalSpy clics(&g.grille, &TBulletinEvaluation::ElementClick);
    QSignalSpy changements(&g.grille, &TBulletinEvaluation::SelectionChange);
    QTest::mouseClick(&g.grille, Qt::LeftButton, {}, QPoint(350, 20));
    ASSERT_EQ(clics.size(), 1);
    EXPECT_EQ(changements.size(), 1);
    EXPECT_EQ(g.grille.UniteSelectionnee(), g.grille.Unite(0, 1));
    EXPECT_EQ(clics[0][1].value<TUniteEvaluation *>(), g.grille.Unite(0, 1));
    EXPECT_EQ(g.grille.LigneSelectionnee()->Caption(), QStringLiteral("Français"));

    QTest::mouseClick(&g.grille, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(clics.size(), 1);
    EXPECT_EQ(g.grille.UniteSelectionnee(), g.grille.Unite(0, 1));

    const struct
    {
        Qt::Key touche;
        int ligne, unite;
    } pas[] = {
        {Qt::Key_Down, 2, 1}, // over the row without unit
        {Qt::Key_Right, 2, 2}, {Qt::Key_Right, 2, 3},
        {Qt::Key_Right, 2, 3}, {Qt::Key_Up, 0, 1}, // kept on the shorter row's last unit
        {Qt::Key_Left, 0, 0},  {Qt::Key_Left, 0, 0},
    };
    for (const auto &p : pas) {
        QTest::keyClick(&g.grille, p.touche);
        EXPECT_EQ(g.grille.UniteSelectionnee(), g.grille.Unite(p.ligne, p.unite))
            << p.ligne << " " << p.unite;
    }
    EXPECT_EQ(clics.size(), 1);

    changements.clear();
    g.grille.Clear();
    EXPECT_EQ(g.grille.RowCount(), 0);
    EXPECT_EQ(g.grille.UniteSelectionnee(), nullptr);
    ASSERT_EQ(changements.size(), 1);
    EXPECT_EQ(changements[0][1].value<TUniteEvaluation *>(), nullptr);
}

// Each level paints its own colour; a state outside 0 to 4 is none; the
// row height follows the setting and draws the rows again.
TEST(BulletinEvaluation, LevelsPaintTheirColours)
{
    GrilleTrois g;
    const int etats[] = {0, 1, 2, 3, 4, 9, -1};
    const int attendus[] = {0, 1, 2, 3, 4, 0, 0};
    for (size_t i = 0; i < std::size(etats); ++i) {
        TUniteEvaluation *u = g.grille.Unite(2, 0);
        u->SetEtat(etats[i]);
        EXPECT_EQ(u->Etat(), attendus[i]);
        const QImage image = g.grille.grab().toImage();
        const QColor attendu =
            attendus[i] ? TBulletinEvaluation::CouleurEtat(attendus[i]) : QColor(Qt::white);
        EXPECT_EQ(QColor(image.pixel(105, 85)).rgb(), attendu.rgb()) << etats[i];
    }
    QSet<QRgb> couleurs;
    for (int e = 1; e <= 4; ++e)
        couleurs.insert(TBulletinEvaluation::CouleurEtat(e).rgb());
    EXPECT_EQ(couleurs.size(), 4);
    g.grille.SetHauteurLigne(20);
    EXPECT_EQ(g.grille.RectUnite(2, 0), QRect(100, 40, 100, 20));
    EXPECT_EQ(g.grille.height(), 61);
}

// One group: a click presses its button and raises the others; with all-up
// a second click raises it; without, it stays down. A button without group
// never stays down.
TEST(EvaluationButton, GroupsAndAllUp)
{
    for (const bool toutLeve : {true, false}) {
        SCOPED_TRACE(toutLeve ? "all up" : "one down");
        QWidget parent;
        TEvaluationButton *b[3];
        for (int i = 0; i < 3; ++i) {
            b[i] = new TEvaluationButton(&parent);
            b[i]->setGeometry(90 * i, 0, 80, 80);
            b[i]->SetGroupIndex(1);
            b[i]->SetAllowAllUp(toutLeve);
        }
        auto *seul = new TEvaluationButton(&parent);
        seul->setGeometry(300, 0, 80, 80);
        parent.show();
        QSignalSpy clics(b[1], &QAbstractButton::clicked);

        QTest::mouseClick(b[0], Qt::LeftButton);
        QTest::mouseClick(b[1], Qt::LeftButton);
        EXPECT_FALSE(b[0]->Down());
        EXPECT_TRUE(b[1]->Down());
        EXPECT_FALSE(b[2]->Down());
        QTest::mouseClick(b[1], Qt::LeftButton);
        EXPECT_EQ(b[1]->Down(), !toutLeve);
        EXPECT_EQ(clics.size(), 2);

        b[2]->SetDown(true);
        EXPECT_TRUE(b[2]->Down());
        EXPECT_FALSE(b[1]->Down());
        QTest::mouseClick(seul, Qt::LeftButton);
        seul->SetDown(true);
        EXPECT_FALSE(seul->Down());
        EXPECT_TRUE(b[2]->Down());
    }
}

// Each state paints its own face, pale up and full down.
TEST(EvaluationButton, StatesPaintTheirColours)
{
    QWidget parent;
    auto *b = new TEvaluationButton(&parent);
    b->SetGroupIndex(1);
    b->resize(80, 80);
    parent.show();
    for (const TEtatEvaluation etat : {eeOrange, eeJaune, eeVert, eeBleu}) {
        b->SetEtat(etat);
        for (const bool bas : {false, true}) {
            b->SetDown(bas);
            const QImage image = b->grab().toImage();
            EXPECT_EQ(QColor(image.pixel(10, 40)).rgb(), TEvaluationButton::CouleurEtat(etat, bas).rgb())
                << etat << " " << bas;
        }
    }
    EXPECT_NE(TEvaluationButton::CouleurEtat(eeVert, true), TEvaluationButton::CouleurEtat(eeVert, false));
}

// The user's choice moves the bound notebook and tells it; a choice in code
// moves the page without event; the minimum width holds short captions.
TEST(OutlookTabs, ChoicesDriveTheNotebook)
{
    QWidget parent;
    auto *onglets = new TOutlookTabs(&parent);
    auto *pages = new QStackedWidget(&parent);
    for (int i = 0; i < 3; ++i)
        pages->addWidget(new QWidget);
    onglets->SetMinTabWidth(30);
    onglets->SetTextOffset(7);
    onglets->SetTabs({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("Troisième onglet")});
    onglets->SetNotebook(pages);
    onglets->resize(400, 34);
    parent.show();
    EXPECT_EQ(onglets->ActiveIndex(), 0);
    EXPECT_EQ(onglets->TabRect(0).width(), 30);
    EXPECT_EQ(onglets->TabRect(1).left(), 30);
    EXPECT_GT(onglets->TabRect(2).width(), 30);

    QSignalSpy changements(onglets, &TOutlookTabs::OnChange);
    QTest::mouseClick(onglets, Qt::LeftButton, {}, onglets->TabRect(2).center());
    EXPECT_EQ(onglets->ActiveIndex(), 2);
    EXPECT_EQ(pages->currentIndex(), 2);
    ASSERT_EQ(changements.size(), 1);
    EXPECT_EQ(changements[0][1].toInt(), 2);
    QTest::mouseClick(onglets, Qt::LeftButton, {}, onglets->TabRect(2).center());
    QTest::mouseClick(onglets, Qt::LeftButton, {}, QPoint(390, 10));
    EXPECT_EQ(changements.size(), 1);
    QTest::keyClick(onglets, Qt::Key_Left);
    EXPECT_EQ(onglets->ActiveIndex(), 1);
    EXPECT_EQ(changements.size(), 2);

    onglets->SetActiveIndex(0);
    EXPECT_EQ(pages->currentIndex(), 0);
    onglets->SetActiveIndex(5);
    EXPECT_EQ(onglets->ActiveIndex(), 0);
    EXPECT_EQ(changements.size(), 2);
    EXPECT_EQ(onglets->TabAt(QPoint(390, 10)), -1);
}

} // namespace

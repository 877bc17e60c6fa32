#include "core/ui/PopupButton97.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>

namespace {

void PressePopup(QWidget *w, Qt::MouseButton bouton)
{
    const QPointF p(4, 4);
    QMouseEvent presse(QEvent::MouseButtonPress, p, w->mapToGlobal(p), bouton, bouton, Qt::NoModifier);
    QApplication::sendEvent(w, &presse);
    QMouseEvent lache(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), bouton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &lache);
}

// A left click is the button's action; a right press asks for the menu, which
// its owner opens under the button, the button released.
TEST(PopupButton97, LeftRunsTheActionRightAsksForTheMenu)
{
    QWidget fenetre;
    auto *v = new QVBoxLayout(&fenetre);
    v->setContentsMargins(30, 40, 0, 0);
    auto *b = new TPopupButton97(&fenetre);
    b->setText(QStringLiteral("Ajouter"));
    v->addWidget(b);
    QMenu menu;
    menu.addAction(QStringLiteral("Entrée"));
    b->SetPopupMenu(&menu);
    fenetre.resize(300, 200);
    fenetre.show();

    int clics = 0, demandes = 0;
    QObject::connect(b, &QToolButton::clicked, [&clics] { ++clics; });
    QObject::connect(b, &TPopupButton97::RightPressed, [&demandes, b] {
        ++demandes;
        b->setDown(true);
        b->OpenPopupMenu();
    });
    PressePopup(b, Qt::LeftButton);
    EXPECT_EQ(clics, 1);
    EXPECT_EQ(demandes, 0);
    EXPECT_FALSE(menu.isVisible());

    PressePopup(b, Qt::RightButton);
    EXPECT_EQ(clics, 1);
    EXPECT_EQ(demandes, 1);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_FALSE(b->isDown());
    const QPoint attendu = fenetre.mapToGlobal(QPoint(b->x() + 1, b->y() + b->height() + 15));
    EXPECT_EQ(b->MenuPosition(), attendu);
    EXPECT_EQ(menu.pos(), attendu);
    menu.hide();

    // Without a menu nothing opens, and the button is released all the same.
    b->SetPopupMenu(nullptr);
    b->setDown(true);
    b->OpenPopupMenu();
    EXPECT_FALSE(b->isDown());
}

} // namespace

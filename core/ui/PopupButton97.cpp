/*
 * Reports a right press to the owner as a signal, leaves other presses to QToolButton, and opens
 * the menu only when OpenPopupMenu is called.
 */
#include "core/ui/PopupButton97.h"

#include <QMenu>
#include <QMouseEvent>

TPopupButton97::TPopupButton97(QWidget *parent) : QToolButton(parent) {}

QPoint TPopupButton97::MenuPosition() const
{
    QWidget *w = window();
    const QPoint inWindow = mapTo(w, QPoint(0, 0));
    return w->mapToGlobal(QPoint(inWindow.x() + 1, inWindow.y() + height() + 15));
}

void TPopupButton97::OpenPopupMenu()
{
    if (m_menu)
        m_menu->popup(MenuPosition());
    setDown(false);
}

void TPopupButton97::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // Accepted, so the right press does not travel on to the parent widget.
        event->accept();
        Q_EMIT RightPressed();
        return;
    }
    QToolButton::mousePressEvent(event);
}

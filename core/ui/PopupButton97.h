#pragma once

#include <QPoint>
#include <QToolButton>

class QMenu;

// A tool button with two commands: a left click runs its action (clicked),
// a right press asks for its menu (RightPressed). The owner checks what it
// must, then calls PopupMenu, which opens the menu just under the button.
class TPopupButton97 : public QToolButton
{
    Q_OBJECT
public:
    explicit TPopupButton97(QWidget *parent = nullptr);

    void SetPopupMenu(QMenu *menu) { m_menu = menu; }
    QMenu *PopupMenu() const { return m_menu; }

    // Left edge + 1, bottom + 15, in the button's window, turned to screen
    // coordinates.
    QPoint MenuPosition() const;
    // Opens the menu there (without waiting for it) and releases the button.
    void OpenPopupMenu();

Q_SIGNALS:
    void RightPressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QMenu *m_menu = nullptr;
};

/*
 * Paints a rounded touch button whose face colour, caption and picture are read afresh at each
 * paint, so the setters only store a value and ask for a repaint. The pressed or toggled state is
 * not kept here: it lives in QAbstractButton, where a toggle is a checkable button.
 */
#include "shell/ButtonEx.h"

#include <QMouseEvent>
#include <QPainter>

const QColor TButtonEx::kCouleur = QColor(10, 90, 195);
const QColor TButtonEx::kCouleurDown = QColor(114, 171, 248);

TButtonEx::TButtonEx(QWidget *parent)
    : QAbstractButton(parent), m_couleur(kCouleur), m_couleurDown(kCouleurDown)
{
    setFocusPolicy(Qt::NoFocus);
    resize(100, 100);
}

TButtonEx::TButtonEx(const QString &caption, QWidget *parent) : TButtonEx(parent)
{
    SetCaption(caption);
}

void TButtonEx::SetCaption(const QString &caption)
{
    setText(caption);
    setAccessibleName(caption);
}

void TButtonEx::SetAllowUp(bool allow)
{
    // The raise comes first because setChecked is ignored once the button is no longer checkable;
    // done here, a button that was down also emits toggled.
    if (!allow)
        setChecked(false);
    setCheckable(allow);
}

void TButtonEx::SetDown(bool down)
{
    if (isCheckable())
        setChecked(down);
}

void TButtonEx::SetActif(bool actif)
{
    if (m_actif == actif)
        return;
    m_actif = actif;
    update();
}

void TButtonEx::SetCouleur(const QColor &couleur)
{
    m_couleur = couleur;
    update();
}

void TButtonEx::SetCouleurDown(const QColor &couleur)
{
    m_couleurDown = couleur;
    update();
}

QColor TButtonEx::CouleurAffichee() const
{
    return Down() ? m_couleurDown : m_couleur;
}

void TButtonEx::SetShowImage(bool show)
{
    m_showImage = show;
    update();
}

void TButtonEx::SetPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

QSize TButtonEx::sizeHint() const
{
    return {100, 100};
}

void TButtonEx::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor face = CouleurAffichee();
    if (!isEnabled())
        face = QColor(70, 85, 110);
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    p.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 6, 6);

    QRect zoneTexte = rect().adjusted(4, 4, -4, -4);
    if (m_actif && m_showImage && !m_picture.isNull()) {
        // At 100 x 100 the picture's box is 60 pixels a side; a square picture then ends at 66 and
        // the caption starts at 68.
        const int cote = std::min(width(), height()) * 3 / 5;
        const QPixmap image = m_picture.scaled(cote, cote, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawPixmap((width() - image.width()) / 2, 6, image);
        zoneTexte.setTop(6 + image.height() + 2);
    }
    p.setPen(m_actif && isEnabled() ? Qt::white : QColor(200, 200, 200));
    p.drawText(zoneTexte, Qt::AlignCenter | Qt::TextWordWrap, text());
}

void TButtonEx::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base handles the second press as an ordinary one, so a double tap still gives two
    // clicks; DoubleClicked comes before the second release.
    QAbstractButton::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT DoubleClicked(this);
}

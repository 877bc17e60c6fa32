/*
 * Draws a card from stored colours, texts and an icon, and signals a left press. Setters and mouse
 * events store their value and ask for a repaint; nothing is drawn outside paintEvent, which picks
 * the colours from the current state and redraws the whole card from back to front. Texts,
 * colours, the radius and the selected flag go through Change, which skips the repaint when the
 * value is the same.
 */
#include "pedagogy/ui/ActionCard.h"

#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

TActionCard::TActionCard(QWidget *parent)
    : QWidget(parent), m_title(QStringLiteral("Action")), m_subTitle(QStringLiteral("Description")),
      m_backColor(Qt::white), m_cardColor(Qt::white), m_iconBackColor(Qt::white),
      m_borderColor(221, 225, 230), m_titleColor(39, 83, 138), m_subTitleColor(110, 118, 132),
      m_arrowColor(44, 108, 181), m_hoverColor(234, 240, 244), m_selectedColor(250, 241, 232),
      m_selectedBorderColor(44, 108, 181)
{
    resize(180, 52);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
}

TActionCard::~TActionCard() = default;

template <class T> void TActionCard::Change(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    update();
}

void TActionCard::SetTitle(const QString &value)
{
    Change(m_title, value);
}
void TActionCard::SetSubTitle(const QString &value)
{
    Change(m_subTitle, value);
}
void TActionCard::SetBackColor(const QColor &value)
{
    Change(m_backColor, value);
}
void TActionCard::SetCardColor(const QColor &value)
{
    Change(m_cardColor, value);
}
void TActionCard::SetIconBackColor(const QColor &value)
{
    Change(m_iconBackColor, value);
}
void TActionCard::SetBorderColor(const QColor &value)
{
    Change(m_borderColor, value);
}
void TActionCard::SetTitleColor(const QColor &value)
{
    Change(m_titleColor, value);
}
void TActionCard::SetSubTitleColor(const QColor &value)
{
    Change(m_subTitleColor, value);
}
void TActionCard::SetArrowColor(const QColor &value)
{
    Change(m_arrowColor, value);
}
void TActionCard::SetHoverColor(const QColor &value)
{
    Change(m_hoverColor, value);
}
void TActionCard::SetSelectedColor(const QColor &value)
{
    Change(m_selectedColor, value);
}
void TActionCard::SetSelectedBorderColor(const QColor &value)
{
    Change(m_selectedBorderColor, value);
}
void TActionCard::SetSelected(bool value)
{
    Change(m_selected, value);
}

// The minimum of 2 applies before the comparison, so passing 0 to a card already at 2 asks for no
// repaint. It also keeps the halved radius used for drawing at 1 or more.
void TActionCard::SetCornerRadius(int value)
{
    Change(m_cornerRadius, std::max(value, 2));
}

void TActionCard::SetIconAreaWidth(int value)
{
    m_iconAreaWidth = std::max(value, 20);
    update();
}

// Pixmaps are not compared, so setting the same icon again still repaints.
void TActionCard::SetIcon(const QPixmap &value)
{
    m_icon = value;
    update();
}

void TActionCard::SetIconPNG(const QImage *png)
{
    if (!png)
        return;
    m_icon = QPixmap::fromImage(*png);
    update();
}

// Centres the icon in its area, then shifts it by 2. In the default area of 34 and a height of 52,
// a 24 by 24 icon lands at (7, 14). One 32 wide would start at 1, is held at 4 and ends up at 6,
// overflowing to the right rather than the left.
QPoint TActionCard::IconPosition() const
{
    int x = (m_iconAreaWidth - m_icon.width()) / 2;
    if (x < 4)
        x = 4;
    x += 2;
    int y = (height() - m_icon.height()) / 2;
    if (y < 0)
        y = 0;
    return {x, y};
}

void TActionCard::paintEvent(QPaintEvent *)
{
    ++m_paintCount;
    const int w = width();
    const int h = height();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(rect(), m_backColor);

    QColor corps;
    QColor zoneIcone;
    QColor bordure = m_borderColor;
    QColor titre = m_titleColor;
    QColor sousTitre = m_subTitleColor;
    QColor fleche = m_arrowColor;
    // The order sets the priority: disabled hides selection and hover, and a selected card does
    // not react to the mouse.
    if (!isEnabled()) {
        corps = palette().color(QPalette::Button);
        zoneIcone = palette().color(QPalette::Dark);
        titre = sousTitre = fleche = palette().color(QPalette::Disabled, QPalette::WindowText);
    } else if (m_selected) {
        corps = zoneIcone = m_selectedColor;
        bordure = m_selectedBorderColor;
    } else {
        corps = m_hover ? m_hoverColor : m_cardColor;
        zoneIcone = m_hover ? m_hoverColor : m_iconBackColor;
    }

    // The corner value acts as a diameter, so the default 10 draws a radius of 5.
    const qreal r = m_cornerRadius / 2.0;
    p.setPen(bordure);
    p.setBrush(corps);
    p.drawRoundedRect(QRect(QPoint(1, 1), QPoint(w - 2, h - 2)), r, r);
    p.setPen(zoneIcone);
    p.setBrush(zoneIcone);
    // Starts one unit inside the border so the outline stays visible. A QRect built from two
    // points includes both, so the default zone spans 2 to 43.
    p.drawRoundedRect(QRect(QPoint(2, 2), QPoint(m_iconAreaWidth + m_cornerRadius - 1, h - 3)), r, r);

    if (!m_icon.isNull())
        p.drawPixmap(IconPosition(), m_icon);

    QFont police = font();
    police.setBold(true);
    p.setFont(police);
    p.setPen(titre);
    const QFontMetrics mesureTitre(police);
    // drawText takes the baseline, so the ascent is added to put the top of the text at 10, and at
    // 28 for the subtitle.
    p.drawText(m_iconAreaWidth + 18, 10 + mesureTitre.ascent(), m_title);
    police.setBold(false);
    p.setFont(police);
    p.setPen(sousTitre);
    p.drawText(m_iconAreaWidth + 18, 28 + QFontMetrics(police).ascent(), m_subTitle);

    const int x = w - 14;
    const int y = h / 2;
    p.setPen(QPen(fleche, 2));
    p.setBrush(Qt::NoBrush);
    // On a card of 180 by 52 the points are (166, 21), (171, 26) and (166, 31).
    const QPoint chevron[] = {{x, y - 5}, {x + 5, y}, {x, y + 5}};
    p.drawPolyline(chevron, 3);
}

void TActionCard::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && isEnabled())
        Q_EMIT OnClick();
}

void TActionCard::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hover = true;
    update();
}

void TActionCard::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hover = false;
    update();
}

void TActionCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The colours depend on isEnabled, so a change of that state needs a new paint.
    if (event->type() == QEvent::EnabledChange)
        update();
}

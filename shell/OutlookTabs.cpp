/*
 * Draws a row of captions and turns clicks and arrow keys into page changes. TabRect works out the
 * rectangles from the font, the minimum width and the text offset; painting, hit testing and the
 * size hint all use it, so they agree. User input goes through Choisit, which calls SetActiveIndex
 * and then emits OnChange. The notebook is a plain pointer that the bar does not own: it must
 * outlive the bar or be detached with SetNotebook(nullptr).
 */
#include "shell/OutlookTabs.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>

TOutlookTabs::TOutlookTabs(QWidget *parent) : QWidget(parent)
{
    // Lets both a click and the Tab key give the bar the focus, without which the arrow keys would
    // not reach it.
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(34);
}

void TOutlookTabs::SetTabs(const QStringList &onglets)
{
    m_onglets = onglets;
    m_actif = onglets.isEmpty() ? -1 : 0;
    if (m_notebook && m_actif >= 0 && m_actif < m_notebook->count())
        m_notebook->setCurrentIndex(m_actif);
    updateGeometry();
    update();
}

void TOutlookTabs::SetNotebook(QStackedWidget *notebook)
{
    m_notebook = notebook;
    // Tabs and notebook may be set in either order: whichever comes second brings the page into
    // line.
    if (m_notebook && m_actif >= 0 && m_actif < m_notebook->count())
        m_notebook->setCurrentIndex(m_actif);
}

void TOutlookTabs::SetActiveIndex(int index)
{
    if (index < 0 || index >= m_onglets.size())
        return;
    m_actif = index;
    // With fewer pages than tabs the tab still becomes active and the notebook keeps its page.
    if (m_notebook && index < m_notebook->count())
        m_notebook->setCurrentIndex(index);
    update();
}

void TOutlookTabs::SetInactiveColor(const QColor &couleur)
{
    m_couleurInactive = couleur;
    update();
}

void TOutlookTabs::SetMinTabWidth(int largeur)
{
    m_largeurMin = qMax(0, largeur);
    updateGeometry();
    update();
}

void TOutlookTabs::SetBottomLineColor(const QColor &couleur)
{
    m_couleurLigne = couleur;
    update();
}

void TOutlookTabs::SetTextOffset(int decalage)
{
    m_decalage = qMax(0, decalage);
    updateGeometry();
    update();
}

QRect TOutlookTabs::TabRect(int index) const
{
    if (index < 0 || index >= m_onglets.size())
        return QRect();
    // Measured in bold, as the active tab draws its caption.
    QFont gras = font();
    gras.setBold(true);
    const QFontMetrics fm(gras);
    int x = 0;
    for (int i = 0;; ++i) {
        // With the default 60 and 12, a caption 30 pixels wide needs 54 and gets 60, while one of
        // 80 gets 104. If they are the first two tabs, the second starts at x = 60.
        const int largeur = qMax(m_largeurMin, fm.horizontalAdvance(m_onglets[i]) + 2 * m_decalage);
        if (i == index)
            return QRect(x, 0, largeur, height() - 1);
        x += largeur;
    }
}

int TOutlookTabs::TabAt(const QPoint &point) const
{
    for (int i = 0; i < m_onglets.size(); ++i)
        if (TabRect(i).contains(point))
            return i;
    return -1;
}

QSize TOutlookTabs::sizeHint() const
{
    const QRect dernier = TabRect(int(m_onglets.size()) - 1);
    // QRect::right() is the last pixel inside the rectangle, so the width is one more. Without
    // tabs the index is -1, the rectangle null and the minimum width is used.
    return QSize(dernier.isNull() ? m_largeurMin : dernier.right() + 1, 34);
}

void TOutlookTabs::Choisit(int index)
{
    // Callers pass indexes unchecked: -1 from a click beside the tabs, or one step past either end
    // from the arrows, stops here.
    if (index < 0 || index >= m_onglets.size() || index == m_actif)
        return;
    SetActiveIndex(index);
    Q_EMIT OnChange(this, index);
}

void TOutlookTabs::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int bas = height() - 1;
    for (int i = 0; i < m_onglets.size(); ++i) {
        const QRect r = TabRect(i);
        const bool actif = i == m_actif;
        // Inactive tabs start 3 pixels lower, so the active one stands out. The extra pixel at the
        // bottom fills the row that TabRect leaves for the line.
        p.fillRect(r.adjusted(0, actif ? 0 : 3, 0, 1), actif ? QColor(Qt::white) : m_couleurInactive);
        p.setPen(m_couleurLigne);
        if (actif) {
            p.drawLine(r.left(), r.top(), r.left(), bas);
            p.drawLine(r.left(), r.top(), r.right(), r.top());
            p.drawLine(r.right(), r.top(), r.right(), bas);
        }
        p.setPen(actif ? QColor(0, 70, 160) : QColor(60, 60, 60));
        QFont f = font();
        f.setBold(actif);
        p.setFont(f);
        p.drawText(r.adjusted(m_decalage, 0, -m_decalage, 0), Qt::AlignCenter, m_onglets[i]);
    }
    // The bottom line stops under the active tab, which opens onto its page.
    p.setPen(m_couleurLigne);
    const QRect actif = TabRect(m_actif);
    if (actif.isNull()) {
        p.drawLine(0, bas, width(), bas);
    } else {
        p.drawLine(0, bas, actif.left(), bas);
        p.drawLine(actif.right(), bas, width(), bas);
    }
}

void TOutlookTabs::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Choisit(TabAt(event->position().toPoint()));
}

void TOutlookTabs::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Left)
        Choisit(m_actif - 1);
    else if (event->key() == Qt::Key_Right)
        Choisit(m_actif + 1);
    else
        QWidget::keyPressEvent(event);
}

#include "students/ui/QuioButtonTab.h"

#include <QAbstractScrollArea>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

const QColor TQuioButtonTab::kCouleurBarre = QColor::fromRgb(0x0F, 0x6B, 0xBD); // 12413967 as BGR

namespace {

void QbtPeint(QWidget *w, const QColor &couleur)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, couleur);
    w->setPalette(p);
}

QFrame *QbtForme(QWidget *parent, const QColor &couleur)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::NoFrame);
    QbtPeint(f, couleur);
    return f;
}

} // namespace

TQuioButtonTab::TQuioButtonTab(QWidget *parent) : QWidget(parent)
{
    resize(150, 30);
    QbtPeint(this, Qt::white);
    // The inner parts let the clicks through to the tab.
    m_panneau = new QWidget(this);
    m_panneau->setGeometry(1, 3, 22, 21);
    m_panneau->setEnabled(false);
    m_panneau->setAttribute(Qt::WA_TransparentForMouseEvents);
    QbtPeint(m_panneau, Qt::white);
    m_bouton = new QToolButton(m_panneau);
    m_bouton->setAutoRaise(true);
    m_bouton->setGeometry(0, 0, 22, 21);
    m_bouton->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_barre = QbtForme(this, kCouleurBarre);
    m_barre->setObjectName(QStringLiteral("BarreBas"));
    m_barre->hide();
    m_label = new QLabel(this);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont police(QStringLiteral("Tahoma"), 9);
    m_label->setFont(police);
    m_label->setGeometry(24, 6, width() - 30, 14);
    m_barre->setGeometry(0, height() - 3, width(), 3);
}

QString TQuioButtonTab::Caption() const
{
    return m_label->text();
}

void TQuioButtonTab::SetCaption(const QString &caption)
{
    m_label->setText(caption);
}

void TQuioButtonTab::SetImageNormal(const QPixmap &image)
{
    m_image = image;
    m_bouton->setIcon(QIcon(image));
}

QColor TQuioButtonTab::Couleur() const
{
    return palette().color(QPalette::Window);
}

QColor TQuioButtonTab::CouleurParent() const
{
    QWidget *p = parentWidget();
    if (!p)
        return palette().color(QPalette::Button);
    const bool panneau = p->isWindow() || p->metaObject() == &QWidget::staticMetaObject ||
                         p->metaObject() == &QFrame::staticMetaObject || qobject_cast<QAbstractScrollArea *>(p);
    return panneau ? p->palette().color(QPalette::Window) : p->palette().color(QPalette::Button);
}

void TQuioButtonTab::Gras(bool gras)
{
    QFont f = m_label->font();
    f.setBold(gras);
    m_label->setFont(f);
}

void TQuioButtonTab::Colore(const QColor &couleur)
{
    QbtPeint(this, couleur);
    QbtPeint(m_panneau, couleur);
}

void TQuioButtonTab::Deselectionne()
{
    m_selected = false;
    m_barre->hide();
    Gras(false);
    Colore(CouleurParent());
}

void TQuioButtonTab::SetSelected(bool selected)
{
    if (!selected) {
        Deselectionne();
        return;
    }
    if (QWidget *p = parentWidget()) {
        for (TQuioButtonTab *autre : p->findChildren<TQuioButtonTab *>(QString(), Qt::FindDirectChildrenOnly))
            if (autre != this && autre->m_groupIndex == m_groupIndex)
                autre->Deselectionne();
    }
    m_selected = true;
    m_barre->show();
    Gras(true);
    QbtPeint(this, Qt::white);
}

void TQuioButtonTab::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (!m_selected)
        SetSelected(true);
    Q_EMIT Clicked();
}

void TQuioButtonTab::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    Gras(true);
    Q_EMIT MouseEntered();
}

void TQuioButtonTab::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (!m_selected)
        Gras(false);
    Q_EMIT MouseLeft();
}

void TQuioButtonTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_label->setGeometry(24, 6, width() - 30, 14);
    m_barre->setGeometry(0, height() - 3, width(), 3);
}

TQuioEdit::TQuioEdit(QWidget *parent) : QWidget(parent)
{
    QbtPeint(this, Qt::white);
    m_haut = QbtForme(this, Qt::lightGray);
    m_bas = QbtForme(this, Qt::lightGray);
    m_droite = QbtForme(this, Qt::lightGray);
    m_gauche = QbtForme(this, Qt::lightGray);
    m_gauche->setFixedWidth(1);
    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    m_edit->installEventFilter(this);
    // Auto-select: the whole text is chosen when the field is entered.
    setFocusProxy(m_edit);
    resize(176, 20);
    setMinimumHeight(20);
    resizeEvent(nullptr);
}

QString TQuioEdit::Text() const
{
    return m_edit->text();
}

void TQuioEdit::SetText(const QString &text)
{
    m_edit->setText(text);
}

bool TQuioEdit::ShowEditable() const
{
    return m_gauche->width() == 2;
}

void TQuioEdit::SetShowEditable(bool show)
{
    m_gauche->setFixedWidth(show ? 2 : 1);
    QbtPeint(m_gauche, show ? QColor(Qt::blue) : QColor(Qt::lightGray));
    resizeEvent(nullptr);
}

bool TQuioEdit::Editable() const
{
    return !m_edit->isReadOnly();
}

void TQuioEdit::SetEditable(bool editable)
{
    m_edit->setReadOnly(!editable);
}

bool TQuioEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn)
            m_edit->selectAll();
        else if (event->type() == QEvent::FocusOut)
            Q_EMIT Exited();
    }
    return QWidget::eventFilter(watched, event);
}

void TQuioEdit::resizeEvent(QResizeEvent *event)
{
    if (event)
        QWidget::resizeEvent(event);
    const int w = width(), h = height();
    const int g = m_gauche->width();
    m_haut->setGeometry(0, 0, w, 1);
    m_bas->setGeometry(0, h - 1, w, 1);
    m_droite->setGeometry(w - 1, 0, 1, h);
    m_gauche->setGeometry(0, 0, g, h);
    m_edit->setGeometry(g + 3, 2, w - 1 - g - 3, h - 1 - 1 - 3);
}

#include "kiosks/ui/LecteurCarte.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

TLecteurCarte::TLecteurCarte(QWidget *window, Handler handler, QObject *parent)
    : QObject(parent), m_window(window), m_handler(std::move(handler))
{
    qApp->installEventFilter(this);
}

TLecteurCarte::~TLecteurCarte()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void TLecteurCarte::LetThrough(QWidget *field)
{
    m_passThrough.append(field);
}

void TLecteurCarte::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled)
        m_buffer.clear();
}

bool TLecteurCarte::Concerns(QObject *receiver) const
{
    if (!m_window || !receiver->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(receiver);
    // A box or dialog over the window types for itself.
    if (widget->window() != m_window)
        return false;
    for (const auto &field : m_passThrough)
        if (field && field == widget && field->isVisible() && field->isEnabled())
            return false;
    return true;
}

bool TLecteurCarte::TakeKey(QKeyEvent *key)
{
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        const QString code = m_buffer;
        m_buffer.clear();
        Submit(code);
        return true;
    }
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key->text();
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!c.isPrint())
            return false;
    m_buffer += text;
    return true;
}

bool TLecteurCarte::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_enabled || event->type() != QEvent::KeyPress || !Concerns(watched))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool taken = TakeKey(key);
    if (taken && m_onKey)
        m_onKey(key->key());
    return taken;
}

void TLecteurCarte::Submit(const QString &code)
{
    // Behind the codes already waiting, whatever the handler's state.
    if (m_busy || !m_waiting.isEmpty()) {
        m_waiting.append(code);
        if (!m_busy)
            Drain();
        return;
    }
    Run(code);
}

void TLecteurCarte::Run(const QString &code)
{
    {
        TBusyGuard guard(m_busy);
        m_handler(code);
    }
    Drain();
}

void TLecteurCarte::Drain()
{
    if (m_waiting.isEmpty() || m_drainQueued)
        return;
    // Served from the event loop, not from the stack of the handler that
    // just returned: each code starts from a settled window.
    m_drainQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_drainQueued = false;
        // A box of the handler runs its own loop: the handler's end drains.
        if (m_waiting.isEmpty() || m_busy)
            return;
        Run(m_waiting.takeFirst());
    });
}

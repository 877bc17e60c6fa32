#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QKeyEvent;
class QWidget;

// The card reader of a device window. The reader is a keyboard: it types the
// card's code and Enter into whatever has the focus. An application event
// filter takes every printable key aimed at the window (its focus widget,
// a hidden or disabled field, or the window itself) into a buffer, and Enter
// hands the buffer to the window's handler; a scan is never lost to a field
// that cannot take keys. Fields that the user types into on purpose (a code
// pad, a quantity) are let through while they have the focus.
//
// Nothing here processes events: a code that arrives while the handler is
// still running (a box, a progress window) waits and is handed over once the
// handler has returned, in the order typed.
class TLecteurCarte : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(const QString &code)>;

    TLecteurCarte(QWidget *window, Handler handler, QObject *parent = nullptr);
    ~TLecteurCarte() override;

    // Keys go to this field as typed while it has the focus and is visible
    // and enabled.
    void LetThrough(QWidget *field);

    // Called at each key taken, Enter included once its code was handled
    // (the window's Caps Lock rule, the echo of a pad).
    void SetOnKey(std::function<void(int key)> onKey) { m_onKey = std::move(onKey); }

    // Off: keys pass as if there were no reader (a modal page of the window
    // typing on its own).
    void SetEnabled(bool enabled);
    bool Enabled() const { return m_enabled; }

    const QString &Buffer() const { return m_buffer; }
    // Codes waiting for the handler to return.
    const QStringList &Waiting() const { return m_waiting; }
    bool Busy() const { return m_busy; }

    // Hands a code to the handler as Enter does (the search pages' choice,
    // tests); waits when the handler is busy.
    void Submit(const QString &code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool Concerns(QObject *receiver) const;
    bool TakeKey(QKeyEvent *key);
    void Run(const QString &code);
    void Drain();

    QPointer<QWidget> m_window;
    Handler m_handler;
    std::function<void(int)> m_onKey;
    QList<QPointer<QWidget>> m_passThrough;
    QString m_buffer;
    QStringList m_waiting;
    bool m_enabled = true;
    bool m_busy = false;
    bool m_drainQueued = false;
};

// Marks a handler running for its scope: a nested call is refused instead of
// running inside the first (Qt's nested event processing would otherwise let
// a touch start a second recording in the middle of the first).
class TBusyGuard
{
public:
    explicit TBusyGuard(bool &busy) : m_busy(busy), m_taken(!busy) { m_busy = true; }
    ~TBusyGuard()
    {
        if (m_taken)
            m_busy = false;
    }
    TBusyGuard(const TBusyGuard &) = delete;
    TBusyGuard &operator=(const TBusyGuard &) = delete;
    // False when the handler was already running.
    bool Taken() const { return m_taken; }

private:
    bool &m_busy;
    bool m_taken;
};

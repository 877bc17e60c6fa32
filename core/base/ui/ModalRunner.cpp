#include "core/base/ui/ModalRunner.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <cstring>

namespace {
ModalHandler &CurrentHandler()
{
    static ModalHandler handler;
    return handler;
}

// A window of ours whose X window was destroyed by another program (a
// window manager, a tool such as xdotool windowclose): Qt is not told, the
// dialog stays shown and modal for Qt, its loop waits for ever and every
// other window ignores the mouse. Such a window is closed as its title bar
// would close it.
class VanishedWindowCloser : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t" || !message)
            return false;
        // The X protocol's DestroyNotify (17): the destroyed window at byte 8.
        // Read by hand: the build does not need the xcb headers.
        const auto *bytes = static_cast<const unsigned char *>(message);
        if ((bytes[0] & 0x7f) != 17)
            return false;
        quint32 destroyed = 0;
        std::memcpy(&destroyed, bytes + 8, sizeof destroyed);
        CloseVanished(destroyed);
        return false;
    }

private:
    static void CloseVanished(quint32 id)
    {
        // Qt forgets the windows it destroys itself before the notice comes:
        // only a window it still holds as created can match.
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (!window->handle() || quint32(window->winId()) != id)
                continue;
            // Not from inside the window system's event. A widget's window
            // closes its widget (a dialog is rejected); a hidden one drops
            // the dead X window, so that its next show makes a new one.
            QMetaObject::invokeMethod(
                window,
                [gone = QPointer<QWindow>(window)] {
                    if (gone && gone->handle())
                        gone->close();
                },
                Qt::QueuedConnection);
            return;
        }
    }
};
} // namespace

void WatchVanishedWindows()
{
    static bool installed = false;
    if (installed || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    static VanishedWindowCloser closer;
    QCoreApplication::instance()->installNativeEventFilter(&closer);
    installed = true;
}

int ShowModal(QDialog &dialog)
{
    WatchVanishedWindows();
    ModalHandler handler = CurrentHandler();
    if (!handler)
        return dialog.exec();

    // As exec() would: modal and visible while the handler plays the user.
    const bool wasModal = dialog.testAttribute(Qt::WA_ShowModal);
    dialog.setAttribute(Qt::WA_ShowModal, true);
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    const int result = handler(dialog);
    dialog.hide();
    dialog.setAttribute(Qt::WA_ShowModal, wasModal);
    return result;
}

ScopedModalHandler::ScopedModalHandler(ModalHandler handler) : m_previous(std::move(CurrentHandler()))
{
    CurrentHandler() = std::move(handler);
}

ScopedModalHandler::~ScopedModalHandler()
{
    CurrentHandler() = std::move(m_previous);
}

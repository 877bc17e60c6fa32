#include "core/base/ui/ModalRunner.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr unsigned char kDestroyNotify = 17;
constexpr unsigned char kUnmapNotify = 18;

// What the X server says of one of our windows, handed to the native filters
// as the xcb platform hands it (a 32-byte event, the window at byte 8).
void Notify(unsigned char type, quint32 window)
{
    unsigned char event[32] = {};
    event[0] = type;
    std::memcpy(event + 4, &window, sizeof window);
    std::memcpy(event + 8, &window, sizeof window);
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", event, &result);
}

// A modal dialog (in its real loop) whose X window another program destroyed
// is closed as by its title bar: the loop ends, rejected. Other notices leave
// it up (the test then ends it with 5); another window destroyed is closed,
// the dialog stays.
TEST(VanishedWindow, AModalDialogWhoseWindowWasDestroyedEndsItsLoop)
{
    const struct {
        const char *what;
        unsigned char type;
        bool ownWindow;
        int result;
        bool otherShown;
    } cases[] = {
        {"fenêtre détruite", kDestroyNotify, true, QDialog::Rejected, true},
        {"détruite, annonce envoyée par un client", kDestroyNotify | 0x80, true, QDialog::Rejected, true},
        {"fenêtre seulement retirée de l'écran", kUnmapNotify, true, 5, true},
        {"une autre fenêtre détruite", kDestroyNotify, false, 5, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget other;
        other.show();
        QDialog dialog;
        QTimer::singleShot(0, &dialog, [&] {
            ASSERT_TRUE(dialog.isVisible());
            ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
            Notify(c.type, quint32((c.ownWindow ? dialog.windowHandle() : other.windowHandle())->winId()));
            // Whatever happened, the test's own end comes after the closing.
            QTimer::singleShot(50, &dialog, [&] {
                if (dialog.isVisible())
                    dialog.done(5);
            });
        });
        EXPECT_EQ(ShowModal(dialog), c.result);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(other.isVisible(), c.otherShown);
    }
}

} // namespace

namespace {

// A dialog once shown, then hidden (its X window kept, unmapped), whose X
// window is destroyed: its next show must not map the dead one, which
// would leave a modal window nobody sees.
TEST(VanishedWindow, AHiddenDialogsDestroyedWindowIsMadeAnewAtItsNextShow)
{
    WatchVanishedWindows();
    QDialog dialog;
    dialog.show();
    dialog.hide();
    ASSERT_NE(dialog.windowHandle()->handle(), nullptr);
    const WId dead = dialog.windowHandle()->winId();
    Notify(kDestroyNotify, quint32(dead));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.windowHandle() ? dialog.windowHandle()->handle() : nullptr, nullptr);
    EXPECT_FALSE(dialog.isVisible());
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.windowHandle()->winId(), dead);
        dialog.accept();
    });
    EXPECT_EQ(ShowModal(dialog), QDialog::Accepted);
}

} // namespace

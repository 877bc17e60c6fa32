/*
 * Checks that work handed to RunInBackground runs on another thread while timers still fire for
 * the caller, with the window disabled meanwhile. The caller gets back the result or the
 * exception, and the window returns to the enabled state it had before the call.
 */
#include "core/ui/BackgroundCall.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <stdexcept>

namespace {

TEST(BackgroundCall, TheWindowWaitsDisabledWhileItsEventsStillRun)
{
    QWidget window;
    auto *button = new QPushButton(QStringLiteral("Envoyer"), &window);
    std::atomic<bool> release{false};
    bool disabledMeanwhile = false;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        disabledMeanwhile = !button->isEnabled();
        if (ticks >= 3)
            release = true;
    });
    ticker.start(5);
    Qt::HANDLE workThread = nullptr;
    const int answer = RunInBackground<int>(&window, [&] {
        workThread = QThread::currentThreadId();
        // The work ends once the third tick has set the flag, so a call that blocked the caller
        // without running its timers would hang here instead of failing an expectation.
        while (!release)
            QThread::msleep(1);
        return 42;
    });
    EXPECT_EQ(answer, 42);
    EXPECT_GE(ticks, 3) << "timers ran while the work went on";
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(button->isEnabled()) << "enabled again afterwards";
    EXPECT_NE(workThread, QThread::currentThreadId());
}

TEST(BackgroundCall, AFailureComesBackAndAWindowDisabledBeforeStaysSo)
{
    QWidget window;
    EXPECT_THROW(RunInBackground(&window, [] { throw std::runtime_error("refusé"); }), std::runtime_error);
    EXPECT_TRUE(window.isEnabled());

    // Disabled by the test itself, so the call must not enable it on return.
    window.setEnabled(false);
    EXPECT_EQ(RunInBackground<QString>(&window, [] { return QStringLiteral("ok"); }), QStringLiteral("ok"));
    EXPECT_FALSE(window.isEnabled());

    // A quick work that ends before the loop starts still returns.
    EXPECT_EQ(RunInBackground<int>(nullptr, [] { return 7; }), 7);
}

} // namespace

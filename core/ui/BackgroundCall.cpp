/*
 * Starts the work on its own thread, keeps the calling thread in a local event loop until a queued
 * quit arrives, then joins and passes on any exception.
 */
#include "core/ui/BackgroundCall.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <thread>

void RunInBackground(QWidget *window, const std::function<void()> &work)
{
    // Becomes null if the window is deleted while the loop runs.
    QPointer<QWidget> guard(window);
    // A window that was already disabled stays so afterwards.
    const bool wasEnabled = window && window->isEnabled();
    if (window)
        window->setEnabled(false);
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued: delivered by the loop below even when the work ends first.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The join makes the worker's write to `failure` visible here.
    worker.join();
    if (guard && wasEnabled)
        guard->setEnabled(true);
    if (failure)
        std::rethrow_exception(failure);
}

#pragma once

#include <functional>
#include <optional>
#include <utility>

class QWidget;

// Runs `work` on a worker thread while `window` waits in a local event loop:
// the window is disabled meanwhile (no click can start the work again), yet
// repaints, so its progress labels stay alive during a slow network call.
// `work` must not touch the database or any widget: the connections and the
// widgets belong to the window's thread. Exceptions thrown by `work` come
// back to the caller.
void RunInBackground(QWidget *window, const std::function<void()> &work);

template <class T> T RunInBackground(QWidget *window, const std::function<T()> &work)
{
    std::optional<T> result;
    RunInBackground(window, std::function<void()>([&] { result.emplace(work()); }));
    return std::move(*result);
}

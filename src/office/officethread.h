#pragma once

// Runs office work on one long-lived worker thread while the calling (GUI) thread
// waits in a local event loop, so the windows keep painting during calls that can
// take seconds. The same thread serves every call, because an office backend and the
// objects it hands out belong to one thread at a time, and because the office
// process is tied to the thread that started it.

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <type_traits>
#include <utility>

namespace quarrow::office {

class OfficeThread {
public:
    OfficeThread()
    {
        m_pool.setMaxThreadCount(1);
        m_pool.setExpiryTimeout(-1); // the thread lives as long as this object
    }
    ~OfficeThread() { m_pool.waitForDone(); }
    OfficeThread(const OfficeThread&) = delete;
    OfficeThread& operator=(const OfficeThread&) = delete;

    // Runs `work` on the worker thread and returns its result. Meanwhile the caller's
    // thread processes its events with `flags`: with ExcludeUserInputEvents the
    // windows repaint and timers run, but clicks and keys wait until the caller next
    // processes all events. `work` must not throw; an exception that escapes it is
    // swallowed and a default-constructed result is returned.
    template <typename F>
    auto run(F&& work, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents)
        -> std::invoke_result_t<F>
    {
        using R = std::invoke_result_t<F>;
        auto guarded = [fn = std::forward<F>(work)]() mutable -> R {
            try {
                return fn();
            } catch (...) {
                if constexpr (!std::is_void_v<R>)
                    return R{};
            }
        };
        QFuture<R> future = QtConcurrent::run(&m_pool, std::move(guarded));
        QFutureWatcher<R> watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec(flags);
        future.waitForFinished();
        if constexpr (!std::is_void_v<R>)
            return future.result();
    }

private:
    QThreadPool m_pool;
};

} // namespace quarrow::office

#pragma once

#include <QEventLoop>
#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>
#include <QPointer>
#include <QVector>

class QWidget;

namespace quarrow::app {

// While it lives, the application takes no user input (mouse, keys, wheel, drops,
// window closing) but goes on painting and running its timers: the progress bar must
// visibly advance. Input is dropped, not held back, so a click during a long run does
// not start another run afterwards.
//
// A few controls may be let through (the run's stop button, the menu bar), and one
// window may receive its close requests, to answer them itself (ask, then stop).
class InputBlocker : public QObject {
    Q_OBJECT
public:
    InputBlocker();
    ~InputBlocker() override;
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

    // Input to this widget and everything inside it passes.
    void allow(QWidget* widget);
    // Close requests of this window reach it (its closeEvent decides).
    void allowClose(QWidget* window);

    // While one lives, nothing is blocked: a modal question asked during a run must
    // take its answer. The question's own modality keeps the rest of the windows still.
    class Pause {
    public:
        explicit Pause(InputBlocker& blocker) : m_blocker(blocker) { ++m_blocker.m_paused; }
        ~Pause() { --m_blocker.m_paused; }
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        InputBlocker& m_blocker;
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isAllowed(QObject* watched) const;

    QVector<QPointer<QWidget>> m_allowed;
    QPointer<QWidget> m_closeable;
    int m_paused = 0;
};

// A search that can take long (a whole disk) runs on a worker thread while the window
// goes on painting with the wait cursor and takes no input, as it would if the search
// ran on the window's own thread.
template <typename F>
void searchKeepingThePaint(F&& work)
{
    InputBlocker blocker;
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(std::forward<F>(work)));
    if (!watcher.isFinished())
        loop.exec();
    watcher.waitForFinished();
}

} // namespace quarrow::app

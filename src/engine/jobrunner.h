#pragma once

#include "engine/jobrun.h"

#include <QObject>
#include <QThread>

#include <memory>

namespace quarrow::engine {

class JobRunnerWorker;

// Runs a find/replace job on a worker thread of its own, so the window keeps painting
// while the office works. Rows, progress and the end of the run arrive as signals on the
// thread the runner lives in (the GUI thread), in the order the run produced them.
//
// The office is used only on the worker thread. Either it is borrowed (it must outlive the
// runner and nobody else may use it while a run is going on), or the runner makes it with
// the factory on the worker thread at the first run and destroys it there when the runner
// goes. The worker thread lives as long as the runner, so an office process started from
// it is not tied to a short-lived thread.
class JobRunner : public QObject {
    Q_OBJECT
public:
    using OfficeFactory = std::function<std::unique_ptr<office::Office>()>;

    explicit JobRunner(office::Office& office, QObject* parent = nullptr);
    explicit JobRunner(OfficeFactory factory, QObject* parent = nullptr);
    // Waits for a running job to end: a run cannot be interrupted.
    ~JobRunner() override;

    bool isRunning() const { return m_running; }

    // Starts a run over a copy of the entries and the keyword sheet. Emits rowsCleared()
    // before returning; progressChanged(), rowReady() and finished() follow from the event
    // loop. Returns false and does nothing while a run is going on.
    bool start(const QStringList& entries, RunMode mode, const KeywordSheet& keywords);

Q_SIGNALS:
    void rowsCleared();
    void progressChanged(int value, int maximum);
    void rowReady(const quarrow::ResultRow& row);
    void finished();

private:
    void setUpThread();

    QThread m_thread;
    JobRunnerWorker* m_worker = nullptr; // lives on m_thread, deleted when it finishes
    bool m_running = false;
};

} // namespace quarrow::engine

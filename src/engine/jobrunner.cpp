/*
 * Carries a find/replace job from the owner's thread to a worker object on a second thread and
 * brings its results back as signals. start() marks the runner busy and queues a call with copies
 * of the settings; the worker hands them to its office pool and emits the rows and progress it
 * gets back. Its done() clears the busy mark before finished() goes out, so a slot on finished()
 * may start the next run.
 */
#include "engine/jobrunner.h"
#include "engine/jobrunnerworker.h"

#include "backup/backuprun.h"

#include <QMetaType>

#include <algorithm>
#include <optional>

namespace quarrow::engine {

namespace {

// The pool appends on the thread that called its run(), so rows are emitted from the runner's
// thread and not from the threads of the offices.
class SignalSink : public ResultSink {
public:
    explicit SignalSink(JobRunnerWorker& worker) : m_worker(worker) {}
    void append(const ResultRow& row) override { Q_EMIT m_worker.rowReady(row); }

private:
    JobRunnerWorker& m_worker;
};

} // namespace

void JobRunnerWorker::run(const QStringList& entries, RunMode mode, const KeywordSheet& keywords, int workers,
                          const QString& backupFolder, const std::shared_ptr<index::IndexStore>& index)
{
    if (m_pool) {
        try {
            m_pool->setWorkerCount(workers);
            m_pool->setIndex(index);
            SignalSink sink(*this);
            // One run folder per find-and-replace run, made when its first document is kept.
            std::optional<backup::BackupRun> backups;
            // Stays empty in find mode or without a folder, and the pool then gets a null guard.
            // It outlives the pool's run(), whose workers call it.
            std::optional<BackupSaveGuard> guard;
            if (mode == RunMode::Replace && !backupFolder.isEmpty()) {
                backups.emplace(backupFolder);
                guard.emplace(*backups);
            }
            m_pool->run(
                entries, mode, keywords, sink,
                [this](int value, int maximum) { Q_EMIT progressChanged(value, maximum); },
                guard ? &*guard : nullptr);
        } catch (const std::exception& e) {
            // Every step of the run is guarded; only starting a worker thread can get here.
            qWarning("quarrow: the find/replace run could not be carried out: %s", e.what());
        }
    }
    // Sent after a caught exception and without a pool too: done() is what clears m_running, and
    // without it start() would keep returning false.
    Q_EMIT done();
}

JobRunner::JobRunner(office::Office& office, QObject* parent)
    : JobRunner(std::vector<office::Office*>{&office}, parent)
{
}

JobRunner::JobRunner(OfficeFactory factory, QObject* parent)
    : QObject(parent), m_worker(new JobRunnerWorker({}, std::move(factory)))
{
    setUpThread();
}

JobRunner::JobRunner(std::vector<office::Office*> offices, QObject* parent)
    : QObject(parent), m_worker(new JobRunnerWorker(std::move(offices), {}))
{
    setUpThread();
}

JobRunner::JobRunner(office::Office& office, OfficeFactory moreOffices, QObject* parent)
    : QObject(parent), m_worker(new JobRunnerWorker({&office}, std::move(moreOffices)))
{
    setUpThread();
}

void JobRunner::setWorkerCount(int workers)
{
    m_workerCount = std::max(1, workers);
}

void JobRunner::setUpThread()
{
    // A queued signal stores a copy of the row, so Qt has to know the type.
    qRegisterMetaType<quarrow::ResultRow>();
    m_thread.setObjectName(QStringLiteral("quarrow-job-runner"));
    // Works only because the worker was made without a parent; Qt does not move an object that has
    // one.
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // Queued across the threads: the receivers see the signals in emission order.
    connect(m_worker, &JobRunnerWorker::progressChanged, this, &JobRunner::progressChanged);
    connect(m_worker, &JobRunnerWorker::rowReady, this, &JobRunner::rowReady);
    // With this as context the lambda runs on the runner's own thread, where start() also sets
    // m_running, so the flag needs no lock.
    connect(m_worker, &JobRunnerWorker::done, this, [this] {
        m_running = false;
        Q_EMIT finished();
    });
    m_thread.start();
}

JobRunner::~JobRunner()
{
    // Made offices go on the threads that used them, after any running job.
    JobRunnerWorker* worker = m_worker;
    // Queues behind a running job and blocks until the pool is gone. Quitting first would leave no
    // event loop to carry out the call.
    QMetaObject::invokeMethod(worker, [worker] { worker->releaseOffice(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void JobRunner::requestStop()
{
    // A direct call, not a queued one: the worker's thread is busy inside run() and would serve a
    // queued stop only after the job.
    if (m_running)
        m_worker->requestStop();
}

bool JobRunner::start(const QStringList& entries, RunMode mode, const KeywordSheet& keywords)
{
    if (m_running)
        return false;
    m_running = true;
    // The worker is idle: no run reads the flag while it is cleared.
    m_worker->clearStop();
    // Comes before the run is queued, so no new row can arrive ahead of the clearing.
    Q_EMIT rowsCleared();
    JobRunnerWorker* worker = m_worker;
    const int workers = m_workerCount;
    const QString backupFolder = m_backupFolder;
    // Everything is captured by value, so setters called during the run take effect at the next
    // start().
    QMetaObject::invokeMethod(
        worker,
        [worker, entries, mode, keywords, workers, backupFolder, index = m_index, recycle = m_recycle,
         matchCase = m_matchCase] {
            worker->setRecyclePolicy(recycle);
            worker->setMatchCase(matchCase);
            worker->run(entries, mode, keywords, workers, backupFolder, index);
        },
        Qt::QueuedConnection);
    return true;
}

} // namespace quarrow::engine

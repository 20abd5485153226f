#include "engine/jobrunner.h"
#include "engine/jobrunnerworker.h"

#include <QMetaType>

namespace quarrow::engine {

namespace {

class SignalSink : public ResultSink {
public:
    explicit SignalSink(JobRunnerWorker& worker) : m_worker(worker) {}
    void append(const ResultRow& row) override { Q_EMIT m_worker.rowReady(row); }

private:
    JobRunnerWorker& m_worker;
};

} // namespace

office::Office* JobRunnerWorker::office()
{
    if (m_borrowed)
        return m_borrowed;
    if (!m_owned && m_factory)
        m_owned = m_factory();
    return m_owned.get();
}

void JobRunnerWorker::run(const QStringList& entries, RunMode mode, const KeywordSheet& keywords)
{
    try {
        if (office::Office* target = office()) {
            SignalSink sink(*this);
            runJob(*target, entries, mode, keywords, sink,
                   [this](int value, int maximum) { Q_EMIT progressChanged(value, maximum); });
        }
    } catch (const std::exception& e) {
        // Only the office factory can get here (every step of the run is guarded);
        // the run then ends without rows rather than taking the program down.
        qWarning("quarrow: the find/replace run could not reach the office: %s", e.what());
    }
    Q_EMIT done();
}

JobRunner::JobRunner(office::Office& office, QObject* parent)
    : QObject(parent), m_worker(new JobRunnerWorker(office))
{
    setUpThread();
}

JobRunner::JobRunner(OfficeFactory factory, QObject* parent)
    : QObject(parent), m_worker(new JobRunnerWorker(std::move(factory)))
{
    setUpThread();
}

void JobRunner::setUpThread()
{
    qRegisterMetaType<quarrow::ResultRow>();
    m_thread.setObjectName(QStringLiteral("quarrow-job-runner"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // Queued across the threads: the receivers see the signals in emission order.
    connect(m_worker, &JobRunnerWorker::progressChanged, this, &JobRunner::progressChanged);
    connect(m_worker, &JobRunnerWorker::rowReady, this, &JobRunner::rowReady);
    connect(m_worker, &JobRunnerWorker::done, this, [this] {
        m_running = false;
        Q_EMIT finished();
    });
    m_thread.start();
}

JobRunner::~JobRunner()
{
    // An owned office goes on the thread that used it, after any running job.
    JobRunnerWorker* worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker] { worker->releaseOffice(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

bool JobRunner::start(const QStringList& entries, RunMode mode, const KeywordSheet& keywords)
{
    if (m_running)
        return false;
    m_running = true;
    Q_EMIT rowsCleared();
    JobRunnerWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, entries, mode, keywords] { worker->run(entries, mode, keywords); }, Qt::QueuedConnection);
    return true;
}

} // namespace quarrow::engine

#include "engine/officepool.h"

#include "engine/documentrows.h"
#include "engine/indexuse.h"
#include "engine/procedures.h"
#include "engine/typetest.h"

#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace quarrow::engine {

int defaultWorkerCount()
{
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

RecyclePolicy recyclePolicyFrom(const SettingLookup& lookup)
{
    RecyclePolicy policy;
    policy.documents = std::max(0, lookup(QStringLiteral("engine/recycleDocuments"), policy.documents).toInt());
    const qint64 mb = lookup(QStringLiteral("engine/recycleMemoryMB"), policy.memoryBytes >> 20).toLongLong();
    policy.memoryBytes = std::max<qint64>(0, mb) << 20;
    return policy;
}

qint64 memoryCeilingFrom(const SettingLookup& lookup)
{
    const qint64 mb = lookup(QStringLiteral("engine/memoryCeilingMB"), kDefaultMemoryCeiling >> 20).toLongLong();
    return std::max<qint64>(0, mb) << 20;
}

QString sameFileKey(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// ------------------------------------------------------------------ worker

// A thread that runs posted tasks in order and owns the office it works with.
class OfficePool::Worker {
public:
    Worker(office::Office* borrowed, OfficeFactory factory)
        : m_borrowed(borrowed), m_factory(std::move(factory)), m_thread([this] { loop(); })
    {
    }

    // A made office goes on the thread that made and used it.
    ~Worker()
    {
        post([this] { m_owned.reset(); });
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_one();
        m_thread.join();
    }

    void post(std::function<void()> task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_cv.notify_one();
    }

    // On the worker's thread: the office, made at the first call that needs one.
    office::Office* office(QString* error)
    {
        if (m_borrowed)
            return m_borrowed;
        if (!m_owned && m_factory) {
            try {
                m_owned = m_factory();
            } catch (const office::OfficeError& e) {
                *error = e.reason();
            } catch (const std::exception& e) {
                *error = QString::fromLocal8Bit(e.what());
            }
        }
        if (!m_owned && error->isEmpty())
            *error = QStringLiteral("no office available");
        return m_owned.get();
    }

    // The Excel instance outlives its entry, within one run, as in the sequential run.
    std::unique_ptr<office::ExcelApplication> excel;
    // Documents the current office process has served.
    int documentsServed = 0;

    // On the worker's thread, after an entry: a fresh office when the policy says so.
    void afterEntry(const RecyclePolicy& policy)
    {
        office::Office* o = m_borrowed ? m_borrowed : m_owned.get();
        if (!o)
            return;
        ++documentsServed;
        const bool tooMany = policy.documents > 0 && documentsServed >= policy.documents;
        const bool tooBig = policy.memoryBytes > 0 && o->memoryUse() > policy.memoryBytes;
        if (!tooMany && !tooBig)
            return;
        if (excel)
            detail::guarded([&] { excel->quit(); });
        excel.reset();
        detail::guarded([&] { o->recycle(); });
        documentsServed = 0;
    }

private:
    void loop()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
                if (m_tasks.empty())
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_tasks;
    bool m_stop = false;
    office::Office* m_borrowed = nullptr;
    OfficeFactory m_factory;
    std::unique_ptr<office::Office> m_owned;
    std::thread m_thread; // last: the loop starts once the rest is set up
};

// ------------------------------------------------------------------ run state

struct OfficePool::RunState {
    struct Event {
        enum Kind { Row, Progress, EntryDone, WorkerDone } kind;
        int index = 0; // EntryDone: the entry; Progress: the value
        int maximum = 0;
        QList<ResultRow> rows;
    };

    std::mutex mutex;
    std::condition_variable workAvailable; // workers wait for an entry they may take
    std::condition_variable eventArrived;  // the caller waits for rows and ends
    std::deque<Event> events;

    // Scheduling: the largest documents go first, so that no slow document is left to
    // finish alone while the other workers sit idle. Entries naming one file form a
    // queue in list order; only its head may be taken, and only while no worker holds
    // that file. The worker that finishes an entry goes on with the next one of the
    // same file, so a file listed twice is worked on in list order by one worker.
    QStringList keys;
    std::vector<qint64> sizes;
    QHash<QString, std::deque<int>> queues; // per file: the entries not yet taken
    std::set<std::pair<qint64, int>> ready; // (-size, index) of heads whose file is free
    int untaken = 0;

    void setUp(const QStringList& entries)
    {
        const int count = int(entries.size());
        keys.reserve(count);
        sizes.reserve(count);
        for (const QString& path : entries) {
            keys << sameFileKey(path);
            sizes.push_back(std::max<qint64>(0, QFileInfo(path).size()));
        }
        for (int i = 0; i < count; ++i) {
            std::deque<int>& queue = queues[keys.at(i)];
            if (queue.empty())
                ready.insert({-sizes[i], i});
            queue.push_back(i);
        }
        untaken = count;
    }

    // Under mutex. Notifying under the lock: the caller may leave run() (and destroy
    // this) as soon as it sees a worker's last event.
    void push(Event event)
    {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
        eventArrived.notify_one();
    }

    bool allTaken() const { return untaken == 0; }

    // Under mutex. The next entry for a worker that just finished previous (or -1),
    // or -1 when none may be taken now. A file's queue is only ever left empty or
    // with its worker: nothing becomes ready during a run, so a worker that finds
    // nothing here waits only for the end.
    int take(int previous)
    {
        int index = -1;
        if (previous >= 0) {
            std::deque<int>& queue = queues[keys.at(previous)];
            if (!queue.empty()) {
                index = queue.front(); // the file stays with this worker
            } else {
                queues.remove(keys.at(previous));
            }
        }
        if (index < 0) {
            if (ready.empty())
                return -1;
            index = ready.begin()->second;
            ready.erase(ready.begin());
        }
        queues[keys.at(index)].pop_front();
        --untaken;
        return index;
    }

};

namespace {

class BufferSink : public ResultSink {
public:
    void append(const ResultRow& row) override { rows.append(row); }
    QList<ResultRow> rows;
};

} // namespace

// ------------------------------------------------------------------ pool

OfficePool::OfficePool(std::vector<office::Office*> borrowed, OfficeFactory factory)
    : m_borrowed(std::move(borrowed)), m_factory(std::move(factory))
{
    std::erase(m_borrowed, nullptr);
}

OfficePool::~OfficePool() = default;

void OfficePool::setWorkerCount(int workers)
{
    m_requested = std::max(1, workers);
    // Surplus offices are given back now rather than kept idle.
    if (int(m_workers.size()) > usableWorkerCount())
        m_workers.resize(usableWorkerCount());
}

int OfficePool::usableWorkerCount() const
{
    return m_factory ? m_requested : std::min(m_requested, int(m_borrowed.size()));
}

OfficePool::Worker& OfficePool::worker(int index)
{
    while (int(m_workers.size()) <= index) {
        const size_t i = m_workers.size();
        m_workers.push_back(std::make_unique<Worker>(i < m_borrowed.size() ? m_borrowed[i] : nullptr,
                                                     i < m_borrowed.size() ? OfficeFactory() : m_factory));
    }
    return *m_workers[index];
}

void OfficePool::run(const QStringList& entries, RunMode mode, const KeywordSheet& keywords, ResultSink& sink,
                     const ProgressCallback& progress, SaveGuard* saveGuard)
{
    if (mode == RunMode::None || entries.isEmpty())
        return;
    const int workers = std::min(usableWorkerCount(), int(entries.size()));
    if (workers <= 0)
        return;
    if (workers == 1)
        runOnOneWorker(entries, mode, keywords, sink, progress, saveGuard);
    else
        runOnWorkers(workers, entries, mode, keywords, sink, progress, saveGuard);
}

void OfficePool::runOnOneWorker(const QStringList& entries, RunMode mode, const KeywordSheet& keywords,
                                ResultSink& sink, const ProgressCallback& progress, SaveGuard* saveGuard)
{
    RunState state;
    Worker& w = worker(0);
    w.post([&] {
        class ForwardingSink : public ResultSink {
        public:
            explicit ForwardingSink(RunState& s) : m_state(s) {}
            void append(const ResultRow& row) override { m_state.push({RunState::Event::Row, 0, 0, {row}}); }

        private:
            RunState& m_state;
        } forward(state);
        QString error;
        if (office::Office* office = w.office(&error)) {
            runJob(
                *office, entries, mode, keywords, forward,
                [&](int value, int maximum) { state.push({RunState::Event::Progress, value, maximum, {}}); },
                saveGuard,
                [&](std::unique_ptr<office::ExcelApplication>& excel) {
                    w.excel = std::move(excel);
                    w.afterEntry(m_recycle);
                    excel = std::move(w.excel);
                    return !m_stop;
                },
                m_index.get(), m_matchCase);
        } else {
            // As before there were several workers: without an office the run ends without rows.
            qWarning("quarrow: the find/replace run could not reach the office: %s", qPrintable(error));
        }
        state.push({RunState::Event::WorkerDone, 0, 0, {}});
    });

    for (bool done = false; !done;) {
        std::deque<RunState::Event> batch;
        {
            std::unique_lock lock(state.mutex);
            state.eventArrived.wait(lock, [&] { return !state.events.empty(); });
            batch.swap(state.events);
        }
        for (const RunState::Event& event : batch) {
            if (event.kind == RunState::Event::Row)
                sink.append(event.rows.first());
            else if (event.kind == RunState::Event::Progress && progress)
                progress(event.index, event.maximum);
            else if (event.kind == RunState::Event::WorkerDone)
                done = true;
        }
    }
}

namespace {

// One entry on one worker, its rows buffered: the procedures as the sequential run calls them.
QList<ResultRow> processEntry(office::Office* office, const QString& officeError,
                              std::unique_ptr<office::ExcelApplication>& excel, const QString& path, RunMode mode,
                              const KeywordSheet& keywords, SaveGuard* saveGuard, bool matchCase)
{
    BufferSink out;
    const bool isExcel = isExcelPath(path), isWord = isWordPath(path), isPowerPoint = isPowerPointPath(path);
    if (!office) {
        // Like an application that cannot be started: each one the entry needs fails to open it.
        for (int i = 0; i < int(isExcel) + int(isWord) + int(isPowerPoint); ++i)
            out.append({path, QString(), kStatusOpenFailed, officeError});
        return out.rows;
    }
    if (isExcel)
        processExcelEntry(*office, excel, path, mode, keywords, out, saveGuard, matchCase);
    if (isWord)
        processWordEntry(*office, path, mode, keywords, out, saveGuard, matchCase);
    if (isPowerPoint)
        processPowerPointEntry(*office, path, mode, keywords, out, saveGuard, matchCase);
    return out.rows;
}

} // namespace

void OfficePool::runOnWorkers(int workers, const QStringList& entries, RunMode mode, const KeywordSheet& keywords,
                              ResultSink& sink, const ProgressCallback& progress, SaveGuard* saveGuard)
{
    const int count = int(entries.size());
    RunState state;
    state.setUp(entries);

    index::IndexStore* const store = m_index.get();
    const index::RunKeywords indexKeywords = store ? runKeywords(keywords, mode, m_matchCase) : index::RunKeywords{};
    worker(workers - 1); // every thread exists before any of them is handed the run
    for (int i = 0; i < workers; ++i) {
        Worker& w = worker(i);
        w.post([this, &state, &w, &entries, mode, &keywords, saveGuard, store, &indexKeywords] {
            bool lastWasExcel = false;
            // Made with the worker's office, for the whole run: its Excel instance outlives entries.
            std::optional<IndexedRun> indexed;
            for (int previous = -1;;) {
                int index = -1;
                {
                    std::unique_lock lock(state.mutex);
                    state.workAvailable.wait(lock, [&] {
                        if (m_stop) {
                            // Idle workers wait for the end of the list, which a stop brings early.
                            state.workAvailable.notify_all();
                            return true;
                        }
                        index = state.take(std::exchange(previous, -1));
                        return index >= 0 || state.allTaken();
                    });
                    if (state.allTaken())
                        state.workAvailable.notify_all(); // the others wait for the end
                }
                if (index < 0)
                    break;
                previous = index;
                const QString& path = entries.at(index);
                QList<ResultRow> rows;
                if (isExcelPath(path) || isWordPath(path) || isPowerPointPath(path)) {
                    QString error;
                    office::Office* office = w.office(&error);
                    if (office && !indexed)
                        indexed.emplace(*office, store, indexKeywords, mode);
                    if (office)
                        office = &indexed->office();
                    rows = processEntry(office, error, w.excel, path, mode, keywords, saveGuard, m_matchCase);
                    w.afterEntry(m_recycle);
                }
                lastWasExcel = isExcelPath(path);
                {
                    std::lock_guard lock(state.mutex);
                    state.events.push_back({RunState::Event::EntryDone, index, 0, std::move(rows)});
                    state.eventArrived.notify_one();
                }
            }
            // The sequential rule, per worker: quit the instance when this worker's last
            // entry was an Excel path, otherwise just release it.
            if (w.excel && lastWasExcel)
                detail::guarded([&] { w.excel->quit(); });
            w.excel.reset();
            state.push({RunState::Event::WorkerDone, 0, 0, {}});
        });
    }

    if (progress)
        progress(0, count);
    std::vector<QList<ResultRow>> held(count);
    std::vector<char> finished(count, 0);
    int finishedCount = 0;
    int nextToRelease = 0;
    for (int workersDone = 0; workersDone < workers;) {
        std::deque<RunState::Event> batch;
        {
            std::unique_lock lock(state.mutex);
            state.eventArrived.wait(lock, [&] { return !state.events.empty(); });
            batch.swap(state.events);
        }
        for (RunState::Event& event : batch) {
            if (event.kind == RunState::Event::WorkerDone) {
                ++workersDone;
                continue;
            }
            held[event.index] = std::move(event.rows);
            finished[event.index] = 1;
            // Rows go out in list order: an entry's rows wait for every earlier entry.
            while (nextToRelease < count && finished[nextToRelease]) {
                for (const ResultRow& row : std::as_const(held[nextToRelease]))
                    sink.append(row);
                held[nextToRelease].clear();
                ++nextToRelease;
            }
            ++finishedCount;
            if (progress)
                progress(finishedCount, count);
        }
    }
    // A stopped run left entries untaken: the finished ones after them still report.
    for (int i = nextToRelease; i < count; ++i)
        for (const ResultRow& row : std::as_const(held[i]))
            sink.append(row);
}

} // namespace quarrow::engine

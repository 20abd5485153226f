#pragma once

#include "engine/jobrun.h"

#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace quarrow::engine {

using OfficeFactory = std::function<std::unique_ptr<office::Office>()>;

// How many offices a run uses unless told otherwise: one per processor core, at most
// four. One office process works on one document at a time, so more processes are what
// makes a long list go faster; past four the gain is small and each costs memory.
int defaultWorkerCount();

// Two job-list entries name the same file when these keys are equal: the canonical path
// (links and "." / ".." resolved), or the absolute path of a file that does not exist.
QString sameFileKey(const QString& path);

// Runs find/replace jobs on several offices at once. Each worker is a thread with an
// office of its own: worker i uses borrowed[i] when there is one, otherwise an office
// the factory makes on the worker's thread when the worker meets its first document.
// A made office is kept for later runs and destroyed on its own thread with the pool.
//
// The result is that of runJob, exactly: the sink receives the same rows in the same
// order (job-list order; within an entry Excel, Word, PowerPoint), each entry's rows as
// soon as every earlier entry is done. Workers take the largest documents (by size on
// disk) first, so that a slow document late in the list does not end the run alone.
// Entries naming the same file are never worked on at the same time and keep their list
// order (one worker takes them one after the other), so a replace run over a list
// holding a file twice changes it twice, in list order.
//
// With one worker the run is runJob itself on that worker's office, progress included
// (entry i + 1 reported as it starts). With more, progress is (0, count) at the start,
// then the number of finished entries as each one finishes.
//
// Each worker keeps one Excel instance across its entries, as the sequential run does,
// and quits it at the end when the last entry that worker took is an Excel path.
// An office that crashes or hangs fails only the step it was on (the backend restarts
// it); the other workers go on.
//
// The pool is used from one thread at a time; sink and progress are called on the
// thread that calls run(), which returns when every worker is done.
// When a worker ends its office and starts a fresh one, between documents: after this
// many documents, or once the office's resident memory passes memoryBytes (0: never).
// Measured with bench_recycle over a few hundred varied documents: an office grows from
// about 85 MB to about 550 MB over its first 250 documents and then levels off, and a
// recycle (ending it, starting a fresh one, the first document on it) costs about as much
// as ten documents. The memory limit, well above that level, ends offices that heavy
// documents made large; the count is the backstop, rare enough to cost about 2% of a run.
struct RecyclePolicy {
    int documents = 500;
    qint64 memoryBytes = qint64(768) * 1024 * 1024;
};

// The office limits from the settings file ([engine] recycleDocuments=N,
// recycleMemoryMB=M, memoryCeilingMB=C; 0 turns one off). lookup("engine/key", fallback).
using SettingLookup = std::function<QVariant(const QString& key, const QVariant& fallback)>;
RecyclePolicy recyclePolicyFrom(const SettingLookup& lookup);
// A load or call during which one office passes this many bytes is ended like one past
// its time limit. Real documents stay far below; a zip bomb does not.
inline constexpr qint64 kDefaultMemoryCeiling = qint64(2048) * 1024 * 1024;
qint64 memoryCeilingFrom(const SettingLookup& lookup);

class OfficePool {
public:
    OfficePool(std::vector<office::Office*> borrowed, OfficeFactory factory);
    ~OfficePool();
    OfficePool(const OfficePool&) = delete;
    OfficePool& operator=(const OfficePool&) = delete;

    // Requested number of workers for the next runs, at least 1.
    void setWorkerCount(int workers);
    int requestedWorkerCount() const { return m_requested; }
    // What a run may use: the request, limited to the borrowed offices without a factory.
    int usableWorkerCount() const;
    void setRecyclePolicy(const RecyclePolicy& policy) { m_recycle = policy; }
    // Keywords in the exact case for the next runs (any case by default).
    void setMatchCase(bool matchCase) { m_matchCase = matchCase; }

    // From any thread: the running run starts no further entry; what is being worked
    // on is finished (saved whole) and its rows delivered; run() then returns.
    void requestStop() { m_stop = true; }
    bool stopRequested() const { return m_stop; }
    // Before a run: a stop asked of an earlier run does not end the next one.
    void clearStop() { m_stop = false; }

    // saveGuard is shared by the workers: it must be safe to call from several threads.
    void run(const QStringList& entries, RunMode mode, const KeywordSheet& keywords, ResultSink& sink,
             const ProgressCallback& progress = {}, SaveGuard* saveGuard = nullptr);

    // The index of searched text the next runs use, or none.
    void setIndex(std::shared_ptr<index::IndexStore> index) { m_index = std::move(index); }

private:
    class Worker;
    struct RunState;

    Worker& worker(int index);
    void runOnOneWorker(const QStringList& entries, RunMode mode, const KeywordSheet& keywords,
                        ResultSink& sink, const ProgressCallback& progress, SaveGuard* saveGuard);
    void runOnWorkers(int workers, const QStringList& entries, RunMode mode, const KeywordSheet& keywords,
                      ResultSink& sink, const ProgressCallback& progress, SaveGuard* saveGuard);

    std::vector<office::Office*> m_borrowed;
    OfficeFactory m_factory;
    int m_requested = 1;
    RecyclePolicy m_recycle;
    bool m_matchCase = false;
    std::atomic<bool> m_stop{false};
    std::shared_ptr<index::IndexStore> m_index;
    std::vector<std::unique_ptr<Worker>> m_workers;
};

} // namespace quarrow::engine

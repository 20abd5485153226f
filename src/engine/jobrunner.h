#pragma once

#include "engine/jobrun.h"
#include "engine/officepool.h"

#include <QObject>
#include <QThread>

#include <memory>

namespace quarrow::engine {

class JobRunnerWorker;

// Runs a find/replace job on a worker thread of its own, so the window keeps painting
// while the office works. Rows, progress and the end of the run arrive as signals on the
// thread the runner lives in (the GUI thread), in the order the run produced them.
//
// A run works on up to workerCount() offices at once, one document per office, each
// office on a worker thread of its own (see OfficePool for the rules that keep the result
// that of the sequential run). Offices are either borrowed (they must outlive the runner
// and nobody else may use them while a run is going on; one worker per office), or made
// with the factory, once per worker, on that worker's thread when it meets its first
// document, kept for later runs and destroyed there when the runner goes.
class JobRunner : public QObject {
    Q_OBJECT
public:
    using OfficeFactory = engine::OfficeFactory;

    explicit JobRunner(office::Office& office, QObject* parent = nullptr);
    explicit JobRunner(OfficeFactory factory, QObject* parent = nullptr);
    explicit JobRunner(std::vector<office::Office*> offices, QObject* parent = nullptr);
    // The first worker borrows office; each further one gets an office of moreOffices.
    JobRunner(office::Office& office, OfficeFactory moreOffices, QObject* parent = nullptr);
    // Waits for a running job to end.
    ~JobRunner() override;

    bool isRunning() const { return m_running; }

    // How many offices a run may use at once, from the next start() on; at least 1.
    // Default: defaultWorkerCount(). 1 is the sequential run. With borrowed offices the
    // run uses at most as many workers as there are offices.
    void setWorkerCount(int workers);
    int workerCount() const { return m_workerCount; }

    // Where find-and-replace runs keep the originals of the documents they change (one
    // run folder each, see backup::BackupRun), from the next start() on; empty: no backups.
    void setBackupFolder(const QString& folder) { m_backupFolder = folder; }
    QString backupFolder() const { return m_backupFolder; }
    // The index of searched text, from the next start() on; none: every document is opened.
    void setIndex(std::shared_ptr<index::IndexStore> index) { m_index = std::move(index); }
    // When an office is ended and started afresh between documents, from the next start() on.
    void setRecyclePolicy(const RecyclePolicy& policy) { m_recycle = policy; }
    // Keywords in the exact case, from the next start() on; any case by default.
    void setMatchCase(bool matchCase) { m_matchCase = matchCase; }
    bool matchCase() const { return m_matchCase; }

    // Starts a run over a copy of the entries and the keyword sheet. Emits rowsCleared()
    // before returning; progressChanged(), rowReady() and finished() follow from the event
    // loop. Returns false and does nothing while a run is going on.
    bool start(const QStringList& entries, RunMode mode, const KeywordSheet& keywords);

    // The running run starts no further document: those being worked on are finished
    // (a replace saves them whole), their rows delivered, and finished() follows.
    // Nothing when no run is going on.
    void requestStop();

Q_SIGNALS:
    void rowsCleared();
    // With one worker: entry value of maximum is starting. With several: (0, maximum)
    // first, then the number of finished entries; never decreasing.
    void progressChanged(int value, int maximum);
    void rowReady(const quarrow::ResultRow& row);
    void finished();

private:
    void setUpThread();

    QThread m_thread;
    JobRunnerWorker* m_worker = nullptr; // lives on m_thread, deleted when it finishes
    bool m_running = false;
    int m_workerCount = defaultWorkerCount();
    QString m_backupFolder;
    std::shared_ptr<index::IndexStore> m_index;
    RecyclePolicy m_recycle;
    bool m_matchCase = false;
};

} // namespace quarrow::engine

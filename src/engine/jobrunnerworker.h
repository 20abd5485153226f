#pragma once

// Internal to JobRunner: the object that lives on the runner's thread and hands each run
// to the office pool, whose workers have threads of their own.

#include "engine/jobrun.h"
#include "engine/officepool.h"

#include <QObject>

#include <memory>

namespace quarrow::engine {

class JobRunnerWorker : public QObject {
    Q_OBJECT
public:
    JobRunnerWorker(std::vector<office::Office*> borrowed, OfficeFactory factory)
        : m_pool(std::make_unique<OfficePool>(std::move(borrowed), std::move(factory)))
    {
    }

    // On the runner's thread.
    // backupFolder empty: no backups.
    void run(const QStringList& entries, RunMode mode, const KeywordSheet& keywords, int workers,
             const QString& backupFolder, const std::shared_ptr<index::IndexStore>& index);
    void releaseOffice() { m_pool.reset(); }
    // From any thread; the pool lives as long as the worker, until releaseOffice().
    void requestStop()
    {
        if (m_pool)
            m_pool->requestStop();
    }
    void clearStop()
    {
        if (m_pool)
            m_pool->clearStop();
    }
    void setRecyclePolicy(const RecyclePolicy& policy)
    {
        if (m_pool)
            m_pool->setRecyclePolicy(policy);
    }
    void setMatchCase(bool matchCase)
    {
        if (m_pool)
            m_pool->setMatchCase(matchCase);
    }

Q_SIGNALS:
    void progressChanged(int value, int maximum);
    void rowReady(const quarrow::ResultRow& row);
    void done();

private:
    std::unique_ptr<OfficePool> m_pool;
};

} // namespace quarrow::engine

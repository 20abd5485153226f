/*
 * Each hook of a save hands its paths to the backup run, and the two checks return the run's
 * verdict and reason unchanged.
 */
#include "engine/saveguard.h"

#include "backup/backuprun.h"

namespace quarrow::engine {

bool BackupSaveGuard::beforeSave(const QString& path, QString* reason)
{
    return m_run.keepOriginal(path, reason);
}

bool BackupSaveGuard::beforeCommit(const QString& documentPath, const QString& stagedPath, QString* reason)
{
    return m_run.recordPending(documentPath, stagedPath, reason);
}

void BackupSaveGuard::afterSave(const QString& path)
{
    m_run.recordResult(path);
}

} // namespace quarrow::engine

#include "engine/saveguard.h"

#include "backup/backuprun.h"

namespace quarrow::engine {

bool BackupSaveGuard::beforeSave(const QString& path, QString* reason)
{
    return m_run.keepOriginal(path, reason);
}

void BackupSaveGuard::afterSave(const QString& path)
{
    m_run.recordResult(path);
}

} // namespace quarrow::engine

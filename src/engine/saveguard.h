#pragma once

#include "office/office.h"

#include <QString>

namespace quarrow::backup {
class BackupRun;
}

namespace quarrow::engine {

// What a replace run does around each save of a changed document. The procedures call
// it only for documents in which a replacement happened; a document without one is
// closed unsaved and never reaches the guard.
class SaveGuard : public office::SaveObserver {
public:
    // Before the save: false, with the reason, when the document must not be saved.
    virtual bool beforeSave(const QString& path, QString* reason) = 0;
    // During the save, when its new content is whole beside the document and about to
    // take its place (an office that writes no such file never calls it).
    bool beforeCommit(const QString& documentPath, const QString& stagedPath, QString* reason) override
    {
        (void)documentPath;
        (void)stagedPath;
        (void)reason;
        return true;
    }
    // After the save was tried, whether it succeeded or not.
    virtual void afterSave(const QString& path) = 0;
};

// Keeps each document's original in a backup run before its first save.
class BackupSaveGuard final : public SaveGuard {
public:
    explicit BackupSaveGuard(backup::BackupRun& run) : m_run(run) {}
    bool beforeSave(const QString& path, QString* reason) override;
    // Records the staged content as what the run leaves, before it is in place.
    bool beforeCommit(const QString& documentPath, const QString& stagedPath, QString* reason) override;
    void afterSave(const QString& path) override;

private:
    backup::BackupRun& m_run;
};

} // namespace quarrow::engine

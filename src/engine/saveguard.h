#pragma once

#include <QString>

namespace quarrow::backup {
class BackupRun;
}

namespace quarrow::engine {

// What a replace run does around each save of a changed document. The procedures call
// it only for documents in which a replacement happened; a document without one is
// closed unsaved and never reaches the guard.
class SaveGuard {
public:
    virtual ~SaveGuard() = default;
    // Before the save: false, with the reason, when the document must not be saved.
    virtual bool beforeSave(const QString& path, QString* reason) = 0;
    // After the save was tried, whether it succeeded or not.
    virtual void afterSave(const QString& path) = 0;
};

// Keeps each document's original in a backup run before its first save.
class BackupSaveGuard final : public SaveGuard {
public:
    explicit BackupSaveGuard(backup::BackupRun& run) : m_run(run) {}
    bool beforeSave(const QString& path, QString* reason) override;
    void afterSave(const QString& path) override;

private:
    backup::BackupRun& m_run;
};

} // namespace quarrow::engine

#pragma once

// The runs kept under the backup folder, and putting one back.

#include "backup/manifest.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quarrow::backup {

struct RunInfo {
    QString name;       // the run folder's name
    QString folder;     // its path
    QDateTime started;
    int documents = 0;
    qint64 bytes = 0;   // size of the kept originals
};

// Every run folder under root, oldest first: one with a readable manifest, or, when that
// is damaged, one named as a run with its records folder. documents counts every record,
// readable or not.
QList<RunInfo> listRuns(const QString& root);

// The run folder a restore works on: name is the name of a run under root (as
// listRuns gives it), or empty for the last run. nullopt with the reason otherwise.
std::optional<QString> findRun(const QString& root, const QString& name, QString* reason);

struct RestoreOutcome {
    enum Kind {
        Restored,        // the original is back
        AlreadyOriginal, // the file already holds the original (restored before, or never changed)
        ChangedSince,    // the file is no longer what the run left: left alone
        Failed,          // it was as the run left it, but putting the original back failed; or its record is damaged
    };
    Kind kind;
    QString path;       // the document, or a damaged record
    QString detail;     // why, for ChangedSince and Failed; the copy's path for ChangedSince
};

// Puts back every document of the run that still holds exactly what the run left (the
// result of its last save, or the save it was making when it ended), each written whole
// through a temporary file beside it (the owner, mode, ACLs and extended attributes the
// document has kept, its original modification time restored). A record that cannot
// be read is one Failed outcome (its path the record's); the other documents go on.
// Documents changed since, moved, or turned into links are listed and not touched. The
// run folder itself is only read, so a second restore finds every document as
// AlreadyOriginal. nullopt with the reason when the folder is no run (see listRuns).
std::optional<QList<RestoreOutcome>> restoreRun(const QString& runFolder, QString* reason);

} // namespace quarrow::backup

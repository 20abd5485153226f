#pragma once

// The backup of one replace run: before a document is first saved, its original bytes
// are copied into a run folder of its own under the backup folder, and a manifest there
// records, per document, the original and what the run left. Safe to use from several
// worker threads at once.

#include "backup/manifest.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <mutex>

namespace quarrow::backup {

class BackupRun {
public:
    // root holds the run folders; nothing is written there until a document is kept.
    explicit BackupRun(QString root, QDateTime started = QDateTime::currentDateTime());

    // Before the first save of path in this run: copies the file whole into the run
    // folder and records it. Later calls for the same file keep the first copy. False,
    // with the reason, when no complete copy could be made: then the document must not
    // be saved.
    bool keepOriginal(const QString& path, QString* reason);
    // A save of a kept document has its new content whole in staged, about to take the
    // document's place: records its state, so that a run that ends before
    // recordResult still knows the file as its own. False, with the reason, when that
    // record could not be written whole: then the save must not go on.
    bool recordPending(const QString& path, const QString& staged, QString* reason);
    // After a save of a kept document was tried (saved or not): records what the file
    // now holds, the state a restore expects to find.
    void recordResult(const QString& path);

    // The run folder; empty while nothing has been kept.
    QString folder() const;
    // The documents kept so far.
    int documentCount() const;

private:
    bool ensureFolder(QString* reason);
    bool writeRecord(qsizetype index, QString* reason);

    QString m_root;
    QDateTime m_started;
    QString m_folder;
    Manifest m_manifest;
    QList<int> m_numbers;              // per entry: the number of its record and copy
    int m_lastNumber = 0;
    QHash<QString, qsizetype> m_index; // canonical path -> entry
    mutable std::mutex m_mutex;
};

// Name of a run folder for a start time (local time, sortable, no characters that a
// file system might refuse): "2026-12-17_172435".
QString runFolderName(const QDateTime& started);

} // namespace quarrow::backup

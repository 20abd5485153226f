#pragma once

// The manifest of one backup run: per document, where it lives, where its original was
// copied to, and the states of the original and of what the run left. On disk it is
// "manifest.json" (the run) and one record per document, "records/N.json", each written
// whole on its own, so that a run of many documents never rewrites what it wrote before.

#include "backup/fileops.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quarrow::backup {

inline const QString kManifestName = QStringLiteral("manifest.json");
inline const QString kRecordFolder = QStringLiteral("records");

struct ManifestEntry {
    QString path;                     // the document, absolute
    QString copy;                     // its original's copy, relative to the run folder
    FileState original;
    std::optional<FileState> result;  // the file once the run's last save was tried
    // The new content of a save about to take the document's place, recorded before it
    // does: a run that ends before it records the result left this, or the file as it was.
    std::optional<FileState> pending;
    bool operator==(const ManifestEntry&) const = default;
};

struct Manifest {
    QDateTime started;                // UTC
    QList<ManifestEntry> documents;
    bool operator==(const Manifest&) const = default;
};

QByteArray toJson(const Manifest& manifest);
QByteArray toJson(const ManifestEntry& entry);

// Only what a run of ours writes is accepted: a document path must be absolute and
// clean, a copy a plain relative path inside the run folder ("files/3/name.docx"),
// a hash 64 hex digits. Anything else makes the whole manifest unreadable (reason set).
std::optional<Manifest> parseManifest(const QByteArray& json, QString* reason);

// One document's record, by the same rules; nullopt when it breaks one.
std::optional<ManifestEntry> parseEntry(const QByteArray& json);

// The copy's name inside the run folder is safe to join to it.
bool isSafeCopyPath(const QString& copy);

} // namespace quarrow::backup

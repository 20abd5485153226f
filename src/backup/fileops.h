#pragma once

// File steps the backups are made of: every write lands whole or not at all.

#include "filemeta/filemeta.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace quarrow::backup {

// What identifies one state of a file.
struct FileState {
    qint64 size = 0;
    qint64 mtimeMs = 0;      // modification time, milliseconds since the epoch (UTC)
    QByteArray sha256;       // hex
    bool operator==(const FileState&) const = default;
};

// The file's state, or nullopt (with the reason) when it cannot be read.
std::optional<FileState> readState(const QString& path, QString* reason = nullptr);

// Reads the whole file; nullopt (with the reason) when it cannot.
std::optional<QByteArray> readAll(const QString& path, QString* reason = nullptr);

// Writes bytes to path through a temporary file in the same folder and a rename, so the
// path holds either its old content or all of the new one, never written in place. The
// file and then its folder are synced, and the name is read back: true only when it
// holds the bytes. The new file gets permissions (when given), or all that metadata
// names (owner, mode, ACLs, attributes: a document put back where it was) before it
// takes the name.
bool writeWhole(const QString& path, const QByteArray& bytes, std::optional<QFileDevice::Permissions> permissions,
                QString* reason, const filemeta::Metadata* metadata = nullptr);

QByteArray sha256Hex(const QByteArray& bytes);

} // namespace quarrow::backup

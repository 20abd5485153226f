#pragma once

// File steps the backups are made of: every write lands whole or not at all.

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
// path holds either its old content or all of the new one. permissions (when given) are
// set on the new file before it takes the name. Never falls back to writing in place.
bool writeWhole(const QString& path, const QByteArray& bytes, std::optional<QFileDevice::Permissions> permissions,
                QString* reason);

QByteArray sha256Hex(const QByteArray& bytes);

} // namespace quarrow::backup

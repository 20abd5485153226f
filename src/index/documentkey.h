#pragma once

#include <QString>

#include <optional>

namespace quarrow::index {

// What identifies one state of a file on disk. Any difference between the key taken
// when a document was recorded and the key now makes the recording stale: a write
// changes size or modification time, a touch with an old time still changes the change
// time, a file replaced by rename gets another inode.
struct DocumentKey {
    QString realPath; // links and "." / ".." resolved
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    qint64 inode = 0;
    qint64 device = 0;

    friend bool operator==(const DocumentKey&, const DocumentKey&) = default;
};

// The key of a regular file as it is now; nothing for a missing file, a folder, a FIFO.
std::optional<DocumentKey> documentKey(const QString& path);

} // namespace quarrow::index

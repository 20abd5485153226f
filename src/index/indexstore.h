#pragma once

// The store of recorded document text: one SQLite file in the user's cache folder.
// Entries are keyed by the document's real path and the kind that searched it; an
// entry is handed out only while the file's key (size, times, inode) is still the one
// it was recorded with. The store keeps below its size cap by dropping the entries
// used least recently. A file it cannot read as its own (damaged, not SQLite, written
// by a newer version) is set aside and a new one started: nothing in it is trusted.
// SQLite's journal keeps the file whole across crashes; several programs may use the
// same file at once. When the folder cannot be written, open() gives nothing and the
// caller runs without an index. Safe to use from several threads.

#include "index/documentkey.h"
#include "index/recordedtext.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

struct sqlite3;

namespace quarrow::index {

struct StoreSettings {
    QString folder;                           // empty: defaultFolder()
    qint64 capBytes = 300LL * 1024 * 1024;    // recorded text kept at most
};

class IndexStore {
public:
    ~IndexStore();
    IndexStore(const IndexStore&) = delete;
    IndexStore& operator=(const IndexStore&) = delete;

    // $XDG_CACHE_HOME/quarrow, or ~/.cache/quarrow.
    static QString defaultFolder();
    static QString fileName() { return QStringLiteral("index.sqlite"); }
    // Nothing when no usable store can be had; why in *error.
    static std::unique_ptr<IndexStore> open(const StoreSettings& settings, QString* error = nullptr);

    // The recording of the document with exactly this key, or nothing. A damaged entry
    // is dropped and reported as missing.
    std::optional<RecordedText> lookup(const DocumentKey& key, TextKind kind);
    // Replaces what was recorded for this path and kind. Failures (disk full, read-only)
    // are not reported: the index is only ever a shortcut.
    void store(const DocumentKey& key, const RecordedText& text);
    // Drops what is recorded for the path (any kind).
    void forget(const QString& realPath);

    qint64 storedBytes();
    int entryCount();
    QString filePath() const { return m_path; }

private:
    IndexStore(sqlite3* db, QString path, qint64 cap);
    void evictLocked();
    bool execLocked(const char* sql);
    void failedLocked(int rc);

    std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    QString m_path;
    qint64 m_cap = 0;
    qint64 m_useClock = 0;
    bool m_writable = true;
};

} // namespace quarrow::index

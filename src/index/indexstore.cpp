/*
 * Keeps serialized document text in one SQLite table and gives it back only when the file's
 * recorded key and the body's checksum both still match. IndexStore::open() checks or creates the
 * file through openChecked(), sets an untrusted one aside and tries once more. After that
 * lookup(), store() and forget() run short statements on the one connection, and store() ends by
 * evicting rows down to the cap. One mutex guards the connection, the use clock and the writable
 * flag; methods ending in Locked expect the caller to hold it. SQLite errors go through
 * failedLocked(), which decides whether to replace the file, stop writing or carry on.
 */
#include "index/indexstore.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtEndian>

#include "paths/filepath.h"

#include <sqlite3.h>

#include <algorithm>

namespace quarrow::index {

namespace {

// The layout of the file; a file with a higher number was written by a newer Quarrow.
constexpr int kSchemaVersion = 1;

// One row per path and kind, so a document searched by two kinds has two rows. The bytes column
// repeats the body's length, which lets eviction sum sizes without reading bodies; docs_used
// serves its ordering by last use.
const char* const kSchema =
    "CREATE TABLE docs ("
    " path TEXT NOT NULL, kind INTEGER NOT NULL,"
    " size INTEGER NOT NULL, mtime INTEGER NOT NULL, ctime INTEGER NOT NULL,"
    " inode INTEGER NOT NULL, device INTEGER NOT NULL,"
    " used INTEGER NOT NULL, bytes INTEGER NOT NULL, checksum INTEGER NOT NULL, body BLOB NOT NULL,"
    " PRIMARY KEY (path, kind));"
    "CREATE INDEX docs_used ON docs (used);";

// A statement that finalizes itself.
class Statement {
public:
    // A failed prepare leaves m_stmt null, which ok() reports and the destructor accepts, since
    // finalizing null does nothing.
    Statement(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return m_rc == SQLITE_OK && m_stmt; }
    int prepareResult() const { return m_rc; }
    sqlite3_stmt* get() const { return m_stmt; }
    // Parameters count from 1, result columns from 0.
    void bind(int i, qint64 v) { sqlite3_bind_int64(m_stmt, i, v); }
    void bind(int i, const QString& s)
    {
        const QByteArray utf8 = s.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once; utf8 is gone when this method
        // returns, before step() reads them.
        sqlite3_bind_text(m_stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    // A document's path as the bytes of its name: a name that is not UTF-8 stays its own
    // (a valid UTF-8 name is stored as before).
    void bindPath(int i, const QString& path)
    {
        const QByteArray bytes = paths::encodePath(path);
        sqlite3_bind_text(m_stmt, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, const QByteArray& b) { sqlite3_bind_blob(m_stmt, i, b.constData(), int(b.size()), SQLITE_TRANSIENT); }
    int step() { return sqlite3_step(m_stmt); }
    qint64 int64(int col) const { return sqlite3_column_int64(m_stmt, col); }
    // Copies the bytes, because SQLite's pointer dies with the next step or with the statement. An
    // empty blob comes back as null with length 0, which gives an empty array.
    QByteArray blob(int col) const
    {
        const void* data = sqlite3_column_blob(m_stmt, col);
        return QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(m_stmt, col));
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_ERROR;
};

// Takes the first 8 of the 16 MD5 bytes to fit SQLite's 64-bit integer column. The fixed byte
// order gives the same number on every machine.
qint64 checksumOf(const QByteArray& body)
{
    const QByteArray digest = QCryptographicHash::hash(body, QCryptographicHash::Md5);
    return qint64(qFromLittleEndian<quint64>(digest.constData()));
}

bool isDamage(int rc)
{
    // Extended codes carry the primary one in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
    // 0xff is 11, SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

// Moves a file that cannot be trusted (and its journal files) out of the way; the
// last one set aside is kept for a look, older ones go.
bool setAside(const QString& path)
{
    bool ok = true;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString from = path + QLatin1String(suffix);
        if (!QFile::exists(from))
            continue;
        // For example index.sqlite-wal becomes index.sqlite.bad-wal. The old target is removed
        // first because QFile::rename() does not overwrite.
        const QString to = path + QStringLiteral(".bad") + QLatin1String(suffix);
        QFile::remove(to);
        // The rename stands before && ok, so one failure does not keep the remaining files from
        // being moved.
        ok = QFile::rename(from, to) && ok;
    }
    return ok;
}

int execAll(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Returns -1 with the SQLite code in *rc on failure. On success SQLITE_ROW is turned into
// SQLITE_OK, so callers need only one test. SQLite opens files lazily, so a file that is no
// database usually shows itself here, not at the open.
int userVersion(sqlite3* db, int* rc)
{
    Statement st(db, "PRAGMA user_version");
    if (!st.ok()) {
        *rc = st.prepareResult();
        return -1;
    }
    *rc = st.step();
    if (*rc != SQLITE_ROW)
        return -1;
    *rc = SQLITE_OK;
    return int(st.int64(0));
}

// Untrusted makes open() move the file away and start a new one; Unusable leaves the file where it
// is, as when it is locked or cannot be written.
enum class OpenResult { Ok, Untrusted, Unusable };

// Opens (creating when new) and checks the file; *db is set on Ok only.
OpenResult openChecked(const QString& path, sqlite3** out, QString* error)
{
    sqlite3* db = nullptr;
    // SQLITE_OPEN_NOMUTEX leaves out SQLite's own locking of the connection, so every use of it
    // must be under IndexStore's m_mutex.
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Closes db even after a failed open, since SQLite usually hands out a handle then too;
    // closing null does nothing.
    auto fail = [&](OpenResult r, const QString& why) {
        if (error)
            *error = why;
        sqlite3_close(db);
        return r;
    };
    if (rc != SQLITE_OK)
        return fail(isDamage(rc) ? OpenResult::Untrusted : OpenResult::Unusable,
                    QString::fromUtf8(sqlite3_errstr(rc)));
    // Waits up to 5 seconds for another program's lock before a statement gives SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    const int version = userVersion(db, &rc);
    if (rc != SQLITE_OK)
        return fail(isDamage(rc) ? OpenResult::Untrusted : OpenResult::Unusable, QString::fromUtf8(sqlite3_errstr(rc)));
    if (version > kSchemaVersion)
        return fail(OpenResult::Untrusted, QStringLiteral("index file of a newer version"));
    if (version == 0) {
        // New, or not ours: ours always carries its version.
        qint64 tableCount = -1;
        {
            // The inner block finalizes this statement before fail() closes the connection or the
            // journal mode is changed.
            Statement tables(db, "SELECT count(*) FROM sqlite_master");
            if (tables.ok() && tables.step() == SQLITE_ROW)
                tableCount = tables.int64(0);
        }
        if (tableCount < 0)
            return fail(OpenResult::Untrusted, QStringLiteral("unreadable index file"));
        if (tableCount != 0)
            return fail(OpenResult::Untrusted, QStringLiteral("not an index file"));
        // Must come before the first table is made; later it would take a full VACUUM to have
        // effect. evictLocked() relies on it to shrink the file.
        execAll(db, "PRAGMA auto_vacuum = INCREMENTAL");
        // The journal mode cannot change to WAL inside a transaction, so this stands before BEGIN.
        rc = execAll(db, "PRAGMA journal_mode = WAL");
        if (rc == SQLITE_OK)
            rc = execAll(db, "BEGIN IMMEDIATE");
        if (rc == SQLITE_OK)
            rc = execAll(db, kSchema);
        // Set in the same transaction as the tables, so other programs see either an empty file of
        // version 0 or a complete one of version 1.
        if (rc == SQLITE_OK)
            rc = execAll(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
        if (rc == SQLITE_OK)
            rc = execAll(db, "COMMIT");
        if (rc != SQLITE_OK) {
            // Another program may have made it at the same moment: look again.
            execAll(db, "ROLLBACK");
            sqlite3_close(db);
            db = nullptr;
            sqlite3* again = nullptr;
            // If two programs both saw an empty file, the slower one fails at CREATE TABLE because
            // docs exists by then. It reopens, without the create flag, and takes the file if it
            // now has version 1.
            if (sqlite3_open_v2(QFile::encodeName(path).constData(), &again,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
                sqlite3_busy_timeout(again, 5000);
                int rc2 = SQLITE_OK;
                if (userVersion(again, &rc2) == kSchemaVersion) {
                    db = again;
                    rc = SQLITE_OK;
                }
            }
            if (!db) {
                sqlite3_close(again);
                if (error)
                    *error = QStringLiteral("cannot write the index file");
                return OpenResult::Unusable;
            }
        }
    } else {
        rc = execAll(db, "PRAGMA journal_mode = WAL");
        if (rc != SQLITE_OK)
            return fail(isDamage(rc) ? OpenResult::Untrusted : OpenResult::Unusable,
                        QString::fromUtf8(sqlite3_errstr(rc)));
    }
    // Applies to this connection only, so it is set at every open. With WAL, a power cut may lose
    // the last commits but does not damage the file.
    execAll(db, "PRAGMA synchronous = NORMAL");
    // The layout must be the one this version writes, and the file writable.
    {
        // Naming every column makes the prepare fail when one is missing. An empty table is fine:
        // the step then gives SQLITE_DONE.
        Statement probe(db, "SELECT path, kind, size, mtime, ctime, inode, device, used, bytes, checksum, body "
                            "FROM docs LIMIT 1");
        if (!probe.ok())
            return fail(OpenResult::Untrusted, QStringLiteral("index file of another layout"));
        const int step = probe.step();
        if (step != SQLITE_ROW && step != SQLITE_DONE)
            return fail(isDamage(step) ? OpenResult::Untrusted : OpenResult::Unusable,
                        QString::fromUtf8(sqlite3_errstr(step)));
    }
    // Takes the write lock and lets it go without changing anything, so a read-only file is found
    // now and not at the first store().
    rc = execAll(db, "BEGIN IMMEDIATE; COMMIT");
    if (rc != SQLITE_OK)
        return fail(isDamage(rc) ? OpenResult::Untrusted : OpenResult::Unusable, QString::fromUtf8(sqlite3_errstr(rc)));
    *out = db;
    return OpenResult::Ok;
}

} // namespace

QString IndexStore::defaultFolder()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative path is treated like an unset one; otherwise the store would move with the
    // working directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/quarrow");
}

std::unique_ptr<IndexStore> IndexStore::open(const StoreSettings& settings, QString* error)
{
    const QString folder = settings.folder.isEmpty() ? defaultFolder() : settings.folder;
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot make the cache folder");
        return nullptr;
    }
    const QString path = folder + QLatin1Char('/') + fileName();
    sqlite3* db = nullptr;
    OpenResult r = openChecked(path, &db, error);
    if (r == OpenResult::Untrusted) {
        if (!setAside(path))
            return nullptr;
        r = openChecked(path, &db, error);
    }
    if (r != OpenResult::Ok)
        return nullptr;
    // The constructor is private, so std::make_unique cannot reach it. A negative cap becomes 0,
    // which means no limit.
    return std::unique_ptr<IndexStore>(new IndexStore(db, path, std::max<qint64>(settings.capBytes, 0)));
}

IndexStore::IndexStore(sqlite3* db, QString path, qint64 cap) : m_db(db), m_path(std::move(path)), m_cap(cap)
{
    // Starting at the present time ranks this session's uses above those of earlier ones; each use
    // then adds 1, so two uses in the same millisecond still have an order.
    m_useClock = QDateTime::currentMSecsSinceEpoch();
}

IndexStore::~IndexStore()
{
    sqlite3_close(m_db);
}

// Full, read-only and I/O errors turn writing off for the life of this object while lookups go on.
// Other errors, such as SQLITE_BUSY, change nothing and the next call tries again.
void IndexStore::failedLocked(int rc)
{
    const int primary = rc & 0xff;
    if (isDamage(rc)) {
        // Found damaged while in use: start over with an empty file.
        sqlite3_close(m_db);
        m_db = nullptr;
        if (setAside(m_path)) {
            sqlite3* db = nullptr;
            if (openChecked(m_path, &db, nullptr) == OpenResult::Ok)
                m_db = db;
        }
    } else if (primary == SQLITE_FULL || primary == SQLITE_READONLY || primary == SQLITE_IOERR
               || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM) {
        m_writable = false;
    }
}

bool IndexStore::execLocked(const char* sql)
{
    if (!m_db)
        return false;
    const int rc = execAll(m_db, sql);
    if (rc != SQLITE_OK)
        failedLocked(rc);
    return rc == SQLITE_OK;
}

std::optional<RecordedText> IndexStore::lookup(const DocumentKey& key, TextKind kind)
{
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return std::nullopt;
    QByteArray body;
    qint64 checksum = 0;
    {
        // The block ends this read before the DELETE or UPDATE below. A write that follows an open
        // read can be refused when another program has written in between.
        Statement st(m_db, "SELECT size, mtime, ctime, inode, device, checksum, body FROM docs "
                           "WHERE path = ?1 AND kind = ?2");
        if (!st.ok()) {
            failedLocked(st.prepareResult());
            return std::nullopt;
        }
        st.bindPath(1, key.realPath);
        st.bind(2, qint64(kind));
        const int rc = st.step();
        if (rc != SQLITE_ROW) {
            if (rc != SQLITE_DONE)
                failedLocked(rc);
            return std::nullopt;
        }
        // The path is taken from the key itself, so only size, times, inode and device can differ.
        // An outdated row is left in place until store() replaces it or eviction takes it.
        DocumentKey stored{key.realPath, st.int64(0), st.int64(1), st.int64(2), st.int64(3), st.int64(4)};
        if (!(stored == key))
            return std::nullopt;
        checksum = st.int64(5);
        body = st.blob(6);
    }
    std::optional<RecordedText> text;
    // Bytes with a wrong checksum never reach deserialize().
    if (checksumOf(body) == checksum)
        text = deserialize(body);
    if (!text || text->kind != kind) {
        Statement del(m_db, "DELETE FROM docs WHERE path = ?1 AND kind = ?2");
        del.bindPath(1, key.realPath);
        del.bind(2, qint64(kind));
        del.step();
        return std::nullopt;
    }
    if (m_writable) {
        // Moves the entry to the young end of the eviction order. The text is already copied out,
        // so a failure here does not cost the caller the answer.
        Statement touch(m_db, "UPDATE docs SET used = ?3 WHERE path = ?1 AND kind = ?2");
        touch.bindPath(1, key.realPath);
        touch.bind(2, qint64(kind));
        touch.bind(3, ++m_useClock);
        const int rc = touch.step();
        if (rc != SQLITE_DONE)
            failedLocked(rc);
    }
    return text;
}

void IndexStore::store(const DocumentKey& key, const RecordedText& text)
{
    // Done before the lock is taken, so a large document does not hold up other threads.
    const QByteArray body = serialize(text);
    std::lock_guard lock(m_mutex);
    if (!m_db || !m_writable)
        return;
    // With the default cap of 300 MiB, a body over 75 MiB is not stored.
    if (m_cap > 0 && body.size() > m_cap / 4)
        return; // one document may not push out most of the others
    // REPLACE acts on the primary key (path, kind): an older row for the same pair is deleted
    // first.
    Statement st(m_db, "INSERT OR REPLACE INTO docs (path, kind, size, mtime, ctime, inode, device, used, bytes, "
                       "checksum, body) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    if (!st.ok()) {
        failedLocked(st.prepareResult());
        return;
    }
    st.bindPath(1, key.realPath);
    st.bind(2, qint64(text.kind));
    st.bind(3, key.size);
    st.bind(4, key.modifiedNs);
    st.bind(5, key.changedNs);
    st.bind(6, key.inode);
    st.bind(7, key.device);
    st.bind(8, ++m_useClock);
    st.bind(9, qint64(body.size()));
    st.bind(10, checksumOf(body));
    st.bind(11, body);
    const int rc = st.step();
    if (rc != SQLITE_DONE) {
        failedLocked(rc);
        return;
    }
    evictLocked();
}

void IndexStore::forget(const QString& realPath)
{
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return;
    Statement del(m_db, "DELETE FROM docs WHERE path = ?1");
    del.bindPath(1, realPath);
    del.step();
}

void IndexStore::evictLocked()
{
    if (m_cap <= 0)
        return;
    qint64 total = 0;
    {
        // total() gives 0.0 for an empty table where sum() gives NULL; it is a floating-point
        // value, hence the double read.
        Statement sum(m_db, "SELECT total(bytes) FROM docs");
        if (!sum.ok() || sum.step() != SQLITE_ROW)
            return;
        total = qint64(sqlite3_column_double(sum.get(), 0));
    }
    if (total <= m_cap)
        return;
    // Down to nine tenths, so that the next few recordings do not evict again.
    const qint64 target = m_cap - m_cap / 10;
    execLocked("BEGIN IMMEDIATE");
    // With a cap of 1000 the target is 900: from a total of 1050, rows of 100 and 80 bring it to
    // 870 and the loop stops. The total falls as rows are read, not as they are deleted, so a
    // failing DELETE cannot keep it running.
    while (total > target) {
        Statement oldest(m_db, "SELECT rowid, bytes FROM docs ORDER BY used LIMIT 64");
        std::vector<qint64> rows;
        while (total > target && oldest.step() == SQLITE_ROW) {
            rows.push_back(oldest.int64(0));
            total -= oldest.int64(1);
        }
        if (rows.empty())
            break;
        for (qint64 row : rows) {
            Statement del(m_db, "DELETE FROM docs WHERE rowid = ?1");
            del.bind(1, row);
            del.step();
        }
    }
    execLocked("COMMIT");
    // Gives the freed pages back to the file system; without it the file would keep its size.
    execLocked("PRAGMA incremental_vacuum");
}

// Counts serialized bodies only, so the file itself is larger. A failed query also gives 0.
qint64 IndexStore::storedBytes()
{
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return 0;
    Statement sum(m_db, "SELECT total(bytes) FROM docs");
    return sum.ok() && sum.step() == SQLITE_ROW ? qint64(sqlite3_column_double(sum.get(), 0)) : 0;
}

// Counts rows, so a path recorded for two kinds counts twice, and outdated rows are included.
int IndexStore::entryCount()
{
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return 0;
    Statement count(m_db, "SELECT count(*) FROM docs");
    return count.ok() && count.step() == SQLITE_ROW ? int(count.int64(0)) : 0;
}

} // namespace quarrow::index

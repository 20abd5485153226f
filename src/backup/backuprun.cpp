#include "backup/backuprun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "filemeta/filemeta.h"
#include "paths/filepath.h"

namespace quarrow::backup {

namespace {
constexpr QFileDevice::Permissions kPrivateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A folder of the run, made to last: its name in its parent is synced as a file's is.
bool makeFolder(const QString& path, QString* reason)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return true;
    if (!QDir(info.path()).mkdir(info.fileName(), kPrivateFolder)) {
        *reason = QCoreApplication::translate("quarrow", "cannot create the folder %1").arg(path);
        return false;
    }
    return filemeta::syncFolder(QFile::encodeName(info.path()), reason);
}
} // namespace

QString runFolderName(const QDateTime& started)
{
    return started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
}

BackupRun::BackupRun(QString root, QDateTime started) : m_root(std::move(root)), m_started(std::move(started))
{
    m_manifest.started = m_started.toUTC();
}

QString BackupRun::folder() const
{
    std::lock_guard lock(m_mutex);
    return m_folder;
}

int BackupRun::documentCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_manifest.documents.size());
}

bool BackupRun::ensureFolder(QString* reason)
{
    if (!m_folder.isEmpty())
        return true;
    if (!QDir().mkpath(m_root)) {
        *reason = QCoreApplication::translate("quarrow", "cannot create the backup folder %1").arg(m_root);
        return false;
    }
    // A run started within the same second as an earlier one gets a folder of its own.
    const QString base = runFolderName(m_started);
    QDir root(m_root);
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? base : QStringLiteral("%1-%2").arg(base).arg(n);
        if (root.exists(name))
            continue;
        if (root.mkdir(name, kPrivateFolder)) {
            const QString folder = root.filePath(name);
            if (!filemeta::syncFolder(QFile::encodeName(m_root), reason) ||
                !makeFolder(QDir(folder).filePath(kRecordFolder), reason) ||
                !writeWhole(QDir(folder).filePath(kManifestName), toJson(m_manifest), kPrivateFile, reason)) {
                QDir(folder).removeRecursively();
                if (reason->isEmpty())
                    *reason = QCoreApplication::translate("quarrow", "cannot write into %1").arg(folder);
                return false;
            }
            m_folder = folder;
            return true;
        }
    }
    *reason = QCoreApplication::translate("quarrow", "cannot create a run folder in %1").arg(m_root);
    return false;
}

bool BackupRun::writeRecord(qsizetype index, QString* reason)
{
    const QString record = QStringLiteral("%1/%2/%3.json").arg(m_folder, kRecordFolder).arg(m_numbers.at(index));
    return writeWhole(record, toJson(m_manifest.documents.at(index)), kPrivateFile, reason);
}

bool BackupRun::keepOriginal(const QString& path, QString* reason)
{
    QString why;
    const auto fail = [&](const QString& text) {
        if (reason)
            *reason = QCoreApplication::translate("quarrow", "no backup could be made, so the document was left as it was: %1")
                          .arg(text);
        return false;
    };
    const QString canonical = paths::canonicalPath(path); // any bytes, see paths/filepath.h
    if (canonical.isEmpty())
        return fail(QCoreApplication::translate("quarrow", "cannot find %1").arg(path));

    std::lock_guard lock(m_mutex);
    if (m_index.contains(canonical))
        return true;
    const std::optional<QByteArray> bytes = readAll(canonical, &why);
    if (!bytes)
        return fail(why);
    if (!ensureFolder(&why))
        return fail(why);

    ManifestEntry entry;
    entry.path = canonical;
    // The copy's own name is the readable form: a name that is not UTF-8 would not
    // survive Qt's file classes that write and check the copy. A backslash (also
    // that form's "\xHH") has no place in a copy's name the manifest accepts.
    // A number once tried is not used again: what a failed try left (a record that
    // cannot be replaced) does not stand in the way of the next document.
    const int number = ++m_lastNumber;
    entry.copy = QStringLiteral("files/%1/%2")
                     .arg(number)
                     .arg(paths::displayPath(canonical.section(QLatin1Char('/'), -1)).replace(QLatin1Char('\\'), QLatin1Char('_')));
    const std::optional<paths::FileStatus> status = paths::fileStatus(canonical);
    entry.original = FileState{bytes->size(), status ? status->modifiedMs : 0, sha256Hex(*bytes)};
    const QString copy = QDir(m_folder).filePath(entry.copy);
    // writeWhole reads the copy back: one that did not reach the disk whole is no backup.
    if (!makeFolder(QDir(m_folder).filePath(QStringLiteral("files")), &why) ||
        !makeFolder(QFileInfo(copy).path(), &why) || !writeWhole(copy, *bytes, kPrivateFile, &why)) {
        QDir().rmdir(QFileInfo(copy).path());
        return fail(why.isEmpty() ? QCoreApplication::translate("quarrow", "cannot write into %1").arg(m_folder) : why);
    }

    m_manifest.documents.append(entry);
    m_numbers.append(number);
    if (!writeRecord(m_manifest.documents.size() - 1, &why)) {
        m_manifest.documents.removeLast();
        m_numbers.removeLast();
        QFile::remove(copy);
        QDir().rmdir(QFileInfo(copy).path());
        return fail(why);
    }
    m_index.insert(canonical, m_manifest.documents.size() - 1);
    return true;
}

bool BackupRun::recordPending(const QString& path, const QString& staged, QString* reason)
{
    const QString canonical = paths::canonicalPath(path); // any bytes, see paths/filepath.h
    std::lock_guard lock(m_mutex);
    const auto it = m_index.constFind(canonical);
    if (it == m_index.constEnd())
        return true; // not kept by this run: nothing to put back
    ManifestEntry& entry = m_manifest.documents[*it];
    QString why;
    const std::optional<FileState> state = readState(staged, &why);
    const std::optional<FileState> before = entry.pending;
    entry.pending = state;
    if (!state || !writeRecord(*it, &why)) {
        entry.pending = before;
        if (reason)
            *reason = QCoreApplication::translate("quarrow", "the backup could not record the save, so the document was left as it was: %1")
                          .arg(why);
        return false;
    }
    return true;
}

void BackupRun::recordResult(const QString& path)
{
    const QString canonical = paths::canonicalPath(path); // any bytes, see paths/filepath.h
    std::lock_guard lock(m_mutex);
    const auto it = m_index.constFind(canonical);
    if (it == m_index.constEnd())
        return;
    ManifestEntry& entry = m_manifest.documents[*it];
    // Unreadable now: no result is recorded, and a restore leaves the file alone.
    entry.result = readState(canonical);
    QString ignored;
    writeRecord(*it, &ignored);
}

} // namespace quarrow::backup

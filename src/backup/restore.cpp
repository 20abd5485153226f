#include "backup/restore.h"

#include "paths/filepath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <utility>
#include <vector>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarrow::backup {

namespace {

// What a run folder tells: the run and its documents, and the records that could not
// be read. One bad record costs its own document only.
struct RunContents {
    Manifest manifest;
    QStringList damaged; // record files
};

// The start of a run whose manifest cannot be read, from its folder's name (see
// runFolderName), so that its documents can still be put back.
QDateTime startFromName(const QString& name)
{
    const QDateTime started = QDateTime::fromString(name.left(17), QStringLiteral("yyyy-MM-dd_HHmmss"));
    return started.isValid() ? started.toUTC() : QDateTime();
}

std::optional<RunContents> readRun(const QString& runFolder, QString* reason)
{
    const QString path = QDir(runFolder).filePath(kManifestName);
    const QDir records(QDir(runFolder).filePath(kRecordFolder));
    RunContents run;
    QString why;
    if (QFileInfo(path).isSymLink()) {
        why = QCoreApplication::translate("quarrow", "the manifest is a link");
    } else if (const std::optional<QByteArray> json = readAll(path, &why)) {
        if (std::optional<Manifest> manifest = parseManifest(*json, &why))
            run.manifest = *manifest;
    }
    if (!run.manifest.started.isValid()) {
        // A folder of ours by its name and its records, with a manifest that did not
        // survive: still a run.
        const QFileInfo recordsInfo(records.path());
        run.manifest.started = startFromName(QFileInfo(runFolder).fileName());
        if (!run.manifest.started.isValid() || !recordsInfo.isDir() || recordsInfo.isSymLink()) {
            if (reason)
                *reason = why;
            return std::nullopt;
        }
    }
    // The records, in the order the run kept the documents.
    static const QRegularExpression recordName(QStringLiteral("^[1-9][0-9]{0,8}\\.json$"));
    std::vector<std::pair<int, QString>> names;
    for (const QFileInfo& info : records.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!recordName.match(info.fileName()).hasMatch() || info.isSymLink())
            continue;
        names.emplace_back(info.fileName().chopped(5).toInt(), info.filePath());
    }
    std::sort(names.begin(), names.end());
    for (const auto& [number, file] : names) {
        const std::optional<QByteArray> bytes = readAll(file);
        const std::optional<ManifestEntry> entry = bytes ? parseEntry(*bytes) : std::nullopt;
        if (entry)
            run.manifest.documents.append(*entry);
        else
            run.damaged.append(file);
    }
    return run;
}

bool isRunName(const QString& name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(u'/') && !name.contains(u'\\');
}

// The copy must be a plain file of this run folder, not a link to anything outside.
std::optional<QString> copyPathOf(const QString& runFolder, const ManifestEntry& entry)
{
    const QString folder = QFileInfo(runFolder).canonicalFilePath();
    const QString copy = QDir(runFolder).filePath(entry.copy);
    const QFileInfo info(copy);
    if (folder.isEmpty() || !info.isFile() || info.isSymLink())
        return std::nullopt;
    if (!info.canonicalFilePath().startsWith(folder + u'/'))
        return std::nullopt;
    return info.canonicalFilePath();
}

std::optional<filemeta::Metadata> metadataOf(const QByteArray& rawPath, QString* reason)
{
    const int fd = ::open(rawPath.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    std::optional<filemeta::Metadata> metadata = filemeta::read(fd, reason);
    ::close(fd);
    return metadata;
}

RestoreOutcome restoreOne(const QString& runFolder, const ManifestEntry& entry)
{
    const auto outcome = [&](RestoreOutcome::Kind kind, const QString& detail = {}) {
        return RestoreOutcome{kind, entry.path, detail};
    };
    // By the bytes of the name (paths/filepath.h): a name that is not UTF-8 is
    // invisible to Qt's file classes.
    const QByteArray rawTarget = paths::encodePath(entry.path);
    struct stat target {};
    const bool exists = ::lstat(rawTarget.constData(), &target) == 0;
    const std::optional<QString> copy = copyPathOf(runFolder, entry);
    const QString copyText = QDir(runFolder).filePath(entry.copy);
    if (exists && S_ISLNK(target.st_mode))
        return outcome(RestoreOutcome::ChangedSince, QCoreApplication::translate("quarrow", "it is now a link; the original is in %1").arg(copyText));
    if (!exists)
        return outcome(RestoreOutcome::ChangedSince, QCoreApplication::translate("quarrow", "it is gone; the original is in %1").arg(copyText));
    if (!S_ISREG(target.st_mode))
        return outcome(RestoreOutcome::ChangedSince, QCoreApplication::translate("quarrow", "it is no longer a file; the original is in %1").arg(copyText));

    QString why;
    const std::optional<FileState> current = readState(entry.path, &why);
    if (!current)
        return outcome(RestoreOutcome::Failed, why);
    if (current->sha256 == entry.original.sha256 && current->size == entry.original.size)
        return outcome(RestoreOutcome::AlreadyOriginal);
    // What the run left: the result of its last save, or the new content of a save it
    // was making when it ended (the rename done, the result not yet recorded).
    const auto leftByRun = [&](const std::optional<FileState>& state) {
        return state && current->sha256 == state->sha256 && current->size == state->size;
    };
    if (!leftByRun(entry.result) && !leftByRun(entry.pending))
        return outcome(RestoreOutcome::ChangedSince,
                       QCoreApplication::translate("quarrow", "changed since the run; the original is in %1").arg(copyText));

    if (!copy)
        return outcome(RestoreOutcome::Failed, QCoreApplication::translate("quarrow", "the backup copy %1 is missing").arg(copyText));
    const std::optional<QByteArray> bytes = readAll(*copy, &why);
    if (!bytes)
        return outcome(RestoreOutcome::Failed, why);
    if (sha256Hex(*bytes) != entry.original.sha256)
        return outcome(RestoreOutcome::Failed, QCoreApplication::translate("quarrow", "the backup copy %1 is damaged").arg(copyText));
    // The document's owner, mode, ACLs and attributes stay those it has (the run kept
    // the original's on every file it wrote); the put-back file is a new one.
    const std::optional<filemeta::Metadata> metadata = metadataOf(rawTarget, &why);
    if (!metadata)
        return outcome(RestoreOutcome::Failed, why);
    if (!writeWhole(entry.path, *bytes, std::nullopt, &why, &*metadata))
        return outcome(RestoreOutcome::Failed, why);
    // The original's modification time comes back with its bytes.
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(entry.original.mtimeMs / 1000);
    times[1].tv_nsec = long(entry.original.mtimeMs % 1000) * 1000000;
    ::utimensat(AT_FDCWD, rawTarget.constData(), times, 0);
    return outcome(RestoreOutcome::Restored);
}

} // namespace

QList<RunInfo> listRuns(const QString& root)
{
    QList<RunInfo> runs;
    const QDir dir(root);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (info.isSymLink())
            continue;
        const std::optional<RunContents> contents = readRun(info.filePath(), nullptr);
        if (!contents)
            continue;
        const Manifest& manifest = contents->manifest;
        RunInfo run{info.fileName(), info.filePath(), manifest.started,
                    int(manifest.documents.size() + contents->damaged.size()), 0};
        for (const ManifestEntry& entry : manifest.documents)
            run.bytes += entry.original.size;
        runs.append(run);
    }
    std::stable_sort(runs.begin(), runs.end(), [](const RunInfo& a, const RunInfo& b) {
        return a.started != b.started ? a.started < b.started : a.name < b.name;
    });
    return runs;
}

std::optional<QString> findRun(const QString& root, const QString& name, QString* reason)
{
    const QList<RunInfo> runs = listRuns(root);
    if (name.isEmpty()) {
        if (runs.isEmpty()) {
            if (reason)
                *reason = QCoreApplication::translate("quarrow", "no backup runs in %1").arg(root);
            return std::nullopt;
        }
        return runs.last().folder;
    }
    if (isRunName(name)) {
        for (const RunInfo& run : runs)
            if (run.name == name)
                return run.folder;
    }
    if (reason)
        *reason = QStringLiteral("no backup run \"%1\" in %2").arg(name, root);
    return std::nullopt;
}

std::optional<QList<RestoreOutcome>> restoreRun(const QString& runFolder, QString* reason)
{
    const std::optional<RunContents> contents = readRun(runFolder, reason);
    if (!contents)
        return std::nullopt;
    QList<RestoreOutcome> outcomes;
    for (const ManifestEntry& entry : contents->manifest.documents)
        outcomes.append(restoreOne(runFolder, entry));
    // Which document such a record was of is not known; its copy lies in the run folder.
    for (const QString& record : contents->damaged)
        outcomes.append({RestoreOutcome::Failed, record,
                         QCoreApplication::translate("quarrow", "this backup record is damaged; the run's copies are in %1")
                             .arg(QDir(runFolder).filePath(QStringLiteral("files")))});
    return outcomes;
}

} // namespace quarrow::backup

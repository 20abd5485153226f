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

#include <fcntl.h>
#include <sys/stat.h>

namespace quarrow::backup {

namespace {

std::optional<Manifest> readManifest(const QString& runFolder, QString* reason)
{
    const QString path = QDir(runFolder).filePath(kManifestName);
    if (QFileInfo(path).isSymLink()) {
        if (reason)
            *reason = QCoreApplication::translate("quarrow", "the manifest is a link");
        return std::nullopt;
    }
    const std::optional<QByteArray> json = readAll(path, reason);
    if (!json)
        return std::nullopt;
    std::optional<Manifest> manifest = parseManifest(*json, reason);
    if (!manifest)
        return std::nullopt;
    // The records, in the order the run kept the documents.
    const QDir records(QDir(runFolder).filePath(kRecordFolder));
    static const QRegularExpression recordName(QStringLiteral("^[1-9][0-9]{0,8}\\.json$"));
    std::vector<std::pair<int, QString>> names;
    for (const QFileInfo& info : records.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!recordName.match(info.fileName()).hasMatch() || info.isSymLink())
            continue;
        names.emplace_back(info.fileName().chopped(5).toInt(), info.filePath());
    }
    std::sort(names.begin(), names.end());
    for (const auto& [number, file] : names) {
        const std::optional<QByteArray> bytes = readAll(file, reason);
        const std::optional<ManifestEntry> entry = bytes ? parseEntry(*bytes) : std::nullopt;
        if (!entry) {
            if (reason)
                *reason = QCoreApplication::translate("quarrow", "backup record %1 is damaged").arg(file);
            return std::nullopt;
        }
        manifest->documents.append(*entry);
    }
    return manifest;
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

QFileDevice::Permissions permissionsOf(mode_t mode)
{
    QFileDevice::Permissions p;
    const std::pair<mode_t, QFileDevice::Permissions> bits[] = {
        {S_IRUSR, QFileDevice::ReadOwner | QFileDevice::ReadUser},
        {S_IWUSR, QFileDevice::WriteOwner | QFileDevice::WriteUser},
        {S_IXUSR, QFileDevice::ExeOwner | QFileDevice::ExeUser},
        {S_IRGRP, QFileDevice::ReadGroup}, {S_IWGRP, QFileDevice::WriteGroup}, {S_IXGRP, QFileDevice::ExeGroup},
        {S_IROTH, QFileDevice::ReadOther}, {S_IWOTH, QFileDevice::WriteOther}, {S_IXOTH, QFileDevice::ExeOther}};
    for (const auto& [m, bit] : bits)
        if (mode & m)
            p |= bit;
    return p;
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
    if (!entry.result || current->sha256 != entry.result->sha256 || current->size != entry.result->size)
        return outcome(RestoreOutcome::ChangedSince,
                       QCoreApplication::translate("quarrow", "changed since the run; the original is in %1").arg(copyText));

    if (!copy)
        return outcome(RestoreOutcome::Failed, QCoreApplication::translate("quarrow", "the backup copy %1 is missing").arg(copyText));
    const std::optional<QByteArray> bytes = readAll(*copy, &why);
    if (!bytes)
        return outcome(RestoreOutcome::Failed, why);
    if (sha256Hex(*bytes) != entry.original.sha256)
        return outcome(RestoreOutcome::Failed, QCoreApplication::translate("quarrow", "the backup copy %1 is damaged").arg(copyText));
    if (!writeWhole(entry.path, *bytes, permissionsOf(target.st_mode), &why))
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
        const std::optional<Manifest> manifest = readManifest(info.filePath(), nullptr);
        if (!manifest)
            continue;
        RunInfo run{info.fileName(), info.filePath(), manifest->started, int(manifest->documents.size()), 0};
        for (const ManifestEntry& entry : manifest->documents)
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
    const std::optional<Manifest> manifest = readManifest(runFolder, reason);
    if (!manifest)
        return std::nullopt;
    QList<RestoreOutcome> outcomes;
    for (const ManifestEntry& entry : manifest->documents)
        outcomes.append(restoreOne(runFolder, entry));
    return outcomes;
}

} // namespace quarrow::backup

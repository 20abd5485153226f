/*
 * Checks before a job writes its PDFs whether their folders can take files, and finds names that
 * are still free. Paths go to the system calls as the bytes paths::encodePath gives. The answers
 * describe the moment of the call and reserve nothing.
 */
#include "printjob/driver/outputcheck.h"

#include "paths/filepath.h"

#include <QCoreApplication>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace quarrow::printjob {

namespace {

// A PDF of a few pages needs some room; a disk with less than this is taken as full
// rather than letting the office fail on the first document.
constexpr unsigned long long kLeastFreeBytes = 1024ull * 1024ull;

QString folderOf(const QString& file)
{
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    // For "/a.pdf" the slash is at 0 and left(0) would be empty, so the root is named explicitly.
    return slash == 0 ? QStringLiteral("/") : file.left(slash);
}

} // namespace

UnwritableFolder unwritableFolder(const QStringList& files)
{
    QSet<QString> seen;
    for (const QString& file : files) {
        // An empty path means the document writes no file, so it has no folder to check.
        if (file.isEmpty())
            continue;
        const QString folder = folderOf(file);
        if (seen.contains(folder))
            continue;
        seen.insert(folder);
        const std::optional<paths::FileStatus> status = paths::fileStatus(folder);
        if (!status || !status->isDirectory)
            return {folder, QCoreApplication::translate("quarrow", "no such folder")};
        const QByteArray raw = paths::encodePath(folder);
        // access() asks the kernel, so a read-only mount says no even to root.
        if (::access(raw.constData(), W_OK | X_OK) != 0)
            return {folder, QCoreApplication::translate("quarrow", "the folder is not writable")};
        struct statvfs fs {};
        // If statvfs fails, the folder still passes, on the strength of access() alone.
        if (::statvfs(raw.constData(), &fs) == 0) {
            if (fs.f_flag & ST_RDONLY)
                return {folder, QCoreApplication::translate("quarrow", "the folder is not writable")};
            // The cast widens the product before it can overflow. With 4096-byte blocks, 255 free
            // ones are too few and 256 are enough.
            if (static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < kLeastFreeBytes)
                return {folder, QCoreApplication::translate("quarrow", "no space left on the disk")};
        }
    }
    return {};
}

bool pathOccupied(const QString& path)
{
    struct stat st {};
    // Any lstat failure counts as free, not only a missing file.
    return !path.isEmpty() && ::lstat(paths::encodePath(path).constData(), &st) == 0;
}

QString freeOutputPath(const QString& path, const std::function<bool(const QString&)>& taken)
{
    if (path.isEmpty() || !taken(path))
        return path;
    const QString pdf = QStringLiteral(".pdf");
    const QString stem = path.endsWith(pdf, Qt::CaseInsensitive) ? path.chopped(pdf.size()) : path;
    // Keeps the extension as written: "a.PDF" becomes "a (2).PDF", and a name without it gets the
    // number at its end.
    const QString suffix = path.mid(stem.size());
    // There is no upper limit, so `taken` must turn false for some number.
    for (int n = 2;; ++n) {
        const QString candidate = stem + QStringLiteral(" (%1)").arg(n) + suffix;
        if (!taken(candidate))
            return candidate;
    }
}

} // namespace quarrow::printjob

/*
 * Reads files whole, describes their state by size, time and hash, and replaces them so that a
 * crash leaves no half-written file under the real name. writeWhole fills a temporary file, sets
 * its metadata and mode, syncs it, renames it over the target, syncs the folder and compares what
 * readAll then returns. The order of those steps carries the guarantee. Failures come back as
 * false or nullopt, with the text in reason where the caller gave one.
 */
#include "backup/fileops.h"

#include "paths/filepath.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarrow::backup {

QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

std::optional<QByteArray> readAll(const QString& path, QString* reason)
{
    QFile file;
    // A name that is not UTF-8 (paths/filepath.h) is opened by its bytes.
    bool opened = false;
    if (paths::hasRawBytes(path)) {
        const int fd = ::open(paths::encodePath(path).constData(), O_RDONLY | O_CLOEXEC);
        // AutoCloseHandle passes the descriptor to the QFile; if that open fails it is still ours
        // and is closed below.
        opened = fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
        if (fd >= 0 && !opened)
            ::close(fd);
    } else {
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        if (reason)
            *reason = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // QFile::readAll can return the bytes it got before a failure, so without this check a partial
    // read would pass for the whole file.
    if (file.error() != QFileDevice::NoError) {
        if (reason)
            *reason = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

std::optional<FileState> readState(const QString& path, QString* reason)
{
    const std::optional<QByteArray> bytes = readAll(path, reason);
    if (!bytes)
        return std::nullopt;
    FileState state;
    state.size = bytes->size();
    const std::optional<paths::FileStatus> status = paths::fileStatus(path);
    // A time that cannot be had is stored as 0 and does not make the state fail.
    state.mtimeMs = status ? status->modifiedMs : 0;
    state.sha256 = sha256Hex(*bytes);
    return state;
}

namespace {

// Translates Qt's flags one by one for fchmod: ReadOwner and WriteOwner together give 0600.
mode_t modeOf(QFileDevice::Permissions p)
{
    mode_t mode = 0;
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR}, {QFileDevice::ExeOwner, S_IXUSR},
        {QFileDevice::ReadGroup, S_IRGRP}, {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH}, {QFileDevice::ExeOther, S_IXOTH}};
    for (const auto& [bit, m] : bits)
        if (p.testFlag(bit))
            mode |= m;
    return mode;
}

} // namespace

bool writeWhole(const QString& path, const QByteArray& bytes, std::optional<QFileDevice::Permissions> permissions,
                QString* reason, const filemeta::Metadata* metadata)
{
    // By the bytes of the name (paths/filepath.h), whatever they are.
    const QByteArray target = paths::encodePath(path);
    const QByteArray folder = filemeta::folderOf(target);
    // In the target's own folder because rename cannot cross file systems. mkostemp replaces the
    // X's in place, so temp then holds the real name.
    QByteArray temp = folder + "/.quarrow-save-XXXXXX";
    const auto fail = [&](int error) {
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(error));
        return false;
    };
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    QString why;
    // error keeps the first failure and makes the later steps skip: 0 is none so far, a positive
    // value is an errno, and -1 means the text is already in why.
    int error = paths::writeAll(fd, bytes) ? 0 : errno;
    if (!error && metadata && !filemeta::apply(fd, *metadata, &why))
        error = -1;
    // After the metadata, so that permissions, when given, decide the final mode. fchmod is not
    // cut down by the umask.
    if (!error && permissions && ::fchmod(fd, modeOf(*permissions)) != 0)
        error = errno;
    // A file system that reports a failed write back only now (a full disk on a
    // network share, quota) does so at fsync or close.
    if (!error && ::fsync(fd) != 0)
        error = errno;
    // Runs even after a failure, so the descriptor is not leaked, but does not overwrite an
    // earlier error.
    if (::close(fd) != 0 && !error)
        error = errno;
    // Only after the sync: renamed earlier, the name could point at incomplete content after a
    // crash.
    if (!error && ::rename(temp.constData(), target.constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(temp.constData());
        if (error == -1) {
            if (reason)
                *reason = why;
            return false;
        }
        return fail(error);
    }
    // The rename has happened by now, so a false from here on does not mean that the old content
    // is still in place.
    if (!filemeta::syncFolder(folder, &why)) {
        if (reason)
            *reason = why;
        return false;
    }
    // Read back: what did not reach the file whole is no copy of it.
    const std::optional<QByteArray> written = readAll(path, &why);
    if (!written || *written != bytes) {
        if (reason)
            *reason = written ? QCoreApplication::translate("quarrow", "%1 does not hold what was written to it")
                                    .arg(paths::displayPath(path))
                              : why;
        return false;
    }
    return true;
}

} // namespace quarrow::backup

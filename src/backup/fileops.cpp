#include "backup/fileops.h"

#include "paths/filepath.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    state.mtimeMs = status ? status->modifiedMs : 0;
    state.sha256 = sha256Hex(*bytes);
    return state;
}

namespace {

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

// QSaveFile for a name that is not UTF-8 (paths/filepath.h), by its bytes: a
// temporary file beside it, then a rename.
bool writeWholeRaw(const QString& path, const QByteArray& bytes, std::optional<QFileDevice::Permissions> permissions,
                   QString* reason)
{
    const QByteArray target = paths::encodePath(path);
    const qsizetype slash = target.lastIndexOf('/');
    QByteArray temp = (slash < 0 ? QByteArray(".") : target.left(std::max<qsizetype>(slash, 1))) + "/.quarrow-save-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    const auto fail = [&](int error) {
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(error));
        return false;
    };
    if (fd < 0)
        return fail(errno);
    const int error = paths::writeAll(fd, bytes) ? 0 : errno;
    const bool ok = error == 0 && (!permissions || ::fchmod(fd, modeOf(*permissions)) == 0) && ::fsync(fd) == 0;
    const int lastError = ok ? 0 : (error ? error : errno);
    ::close(fd);
    if (!ok || ::rename(temp.constData(), target.constData()) != 0) {
        const int why = ok ? errno : lastError;
        ::unlink(temp.constData());
        return fail(why);
    }
    return true;
}

} // namespace

bool writeWhole(const QString& path, const QByteArray& bytes, std::optional<QFileDevice::Permissions> permissions,
                QString* reason)
{
    if (paths::hasRawBytes(path))
        return writeWholeRaw(path, bytes, permissions, reason);
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (reason)
            *reason = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (permissions && !file.setPermissions(*permissions)) {
        if (reason)
            *reason = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    return true;
}

} // namespace quarrow::backup

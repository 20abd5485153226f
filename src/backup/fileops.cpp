#include "backup/fileops.h"

#include "paths/filepath.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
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

bool writeWhole(const QString& path, const QByteArray& bytes, std::optional<QFileDevice::Permissions> permissions,
                QString* reason)
{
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

#include "backup/fileops.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace quarrow::backup {

QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

std::optional<QByteArray> readAll(const QString& path, QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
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
    state.mtimeMs = QFileInfo(path).lastModified().toMSecsSinceEpoch();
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

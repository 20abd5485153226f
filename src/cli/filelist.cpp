/*
 * Turns the bytes of a path list into decoded path names. readNamedFileList picks the source,
 * standard input or a file it opens; readFileList reads that device whole, and parseFileList
 * splits the bytes. Both readers set list only on success, and error may be null.
 */
#include "cli/filelist.h"

#include "paths/filepath.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDevice>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quarrow::cli {

FileList parseFileList(const QByteArray& data, bool nulSeparated)
{
    FileList list;
    const char separator = nulSeparated ? '\0' : '\n';
    qsizetype start = 0;
    while (start < data.size()) {
        // The last entry may lack a separator: end is then the data size and start moves past it,
        // ending the loop. "a\n\nb" gives a and b.
        qsizetype end = data.indexOf(separator, start);
        if (end < 0)
            end = data.size();
        QByteArray entry = data.mid(start, end - start);
        start = end + 1;
        if (!nulSeparated && entry.endsWith('\r'))
            entry.chop(1);
        if (entry.isEmpty())
            continue;
        // A name is the bytes it is, UTF-8 or not (paths/filepath.h).
        list.paths << paths::decodePath(entry);
    }
    return list;
}

bool readFileList(QIODevice& device, bool nulSeparated, FileList& list, QString* error)
{
    // On a pipe readAll waits for the writer to close it, so the list is complete.
    const QByteArray data = device.readAll();
    // readAll cannot tell a failed read from an empty one, so a file device is asked for its
    // error.
    const auto* file = qobject_cast<QFileDevice*>(&device);
    if (file && file->error() != QFileDevice::NoError) {
        if (error)
            *error = file->errorString();
        return false;
    }
    list = parseFileList(data, nulSeparated);
    return true;
}

bool readNamedFileList(const QString& name, bool nulSeparated, QIODevice* standardInput, FileList& list,
                       QString* error)
{
    if (name == QStringLiteral("-")) {
        // Declared outside the if because standardInput may point to it until the read is done.
        QFile processInput;
        if (!standardInput && processInput.open(stdin, QIODevice::ReadOnly))
            standardInput = &processInput;
        if (!standardInput) {
            if (error)
                *error = QCoreApplication::translate("quarrow", "standard input is closed");
            return false;
        }
        return readFileList(*standardInput, nulSeparated, list, error);
    }
    QFile file;
    const int fd = ::open(paths::encodePath(name).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Once this succeeds, file owns fd and closes it when destroyed; on failure it is closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (error)
            *error = file.errorString();
        ::close(fd);
        return false;
    }
    return readFileList(file, nulSeparated, list, error);
}

} // namespace quarrow::cli

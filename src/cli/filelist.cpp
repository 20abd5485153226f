#include "cli/filelist.h"

#include "paths/filepath.h"

#include <QFileDevice>

namespace quarrow::cli {

FileList parseFileList(const QByteArray& data, bool nulSeparated)
{
    FileList list;
    const char separator = nulSeparated ? '\0' : '\n';
    qsizetype start = 0;
    while (start < data.size()) {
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
    const auto* file = qobject_cast<QFileDevice*>(&device);
    if (file && file->error() != QFileDevice::NoError) {
        if (error)
            *error = file->errorString();
        return false;
    }
    list = parseFileList(data, nulSeparated);
    return true;
}

} // namespace quarrow::cli

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

namespace quarrow::cli {

// The paths of a --files-from list, as the shell tools write them: one per line (a CR
// before the LF is dropped, so lists made on Windows work) or, with nulSeparated, one
// per NUL (find -print0, fd -0). Empty entries are skipped. A name that is not valid
// UTF-8 is kept as its bytes (paths/filepath.h).
struct FileList {
    QStringList paths;
};

FileList parseFileList(const QByteArray& data, bool nulSeparated);

// Reads the whole list from device (a file or standard input). Returns false and the
// reason when it cannot be read.
bool readFileList(QIODevice& device, bool nulSeparated, FileList& list, QString* error);

// The list named on the command line: a file (its name may be any bytes), or "-" for
// standardInput (the process's own standard input when null).
bool readNamedFileList(const QString& name, bool nulSeparated, QIODevice* standardInput, FileList& list,
                       QString* error);

} // namespace quarrow::cli

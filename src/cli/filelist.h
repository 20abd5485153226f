#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

namespace quarrow::cli {

// The paths of a --files-from list, as the shell tools write them: one per line (a CR
// before the LF is dropped, so lists made on Windows work) or, with nulSeparated, one
// per NUL (find -print0, fd -0). Empty entries are skipped. A name that is not valid
// UTF-8 cannot be handed on unchanged, so it is left out and named in problems.
struct FileList {
    QStringList paths;
    QStringList problems; // one line each, without the program name
};

FileList parseFileList(const QByteArray& data, bool nulSeparated, const QString& source);

// Reads the whole list from device (a file or standard input). Returns false and the
// reason when it cannot be read.
bool readFileList(QIODevice& device, bool nulSeparated, const QString& source, FileList& list, QString* error);

} // namespace quarrow::cli

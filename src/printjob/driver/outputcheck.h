#pragma once

// Where a job's PDFs may go: the folders they are written into must take new files, and
// no PDF of the job replaces a file the job did not write itself unless the user said so.

#include <QString>
#include <QStringList>

#include <functional>

namespace quarrow::printjob {

// What becomes of a PDF whose name is taken by a file that is already there.
enum class ExistingPdf {
    Ask,       // the window asks once per job: 覆盖 / 另存为新名 / 取消
    NewName,   // "report (2).pdf", the first free name
    Overwrite, // the existing file is replaced
};

// A folder that cannot take the job's output, and why.
struct UnwritableFolder {
    QString folder;
    QString reason;
    bool isEmpty() const { return folder.isEmpty(); }
};

// The first folder of `files` (output files to be) that this process cannot create a
// file in - missing, not writable, on a read-only file system, or with less than a
// megabyte left; empty when every one can.
UnwritableFolder unwritableFolder(const QStringList& files);

// Whether something (a file, a folder, a dangling link) stands at `path` now.
bool pathOccupied(const QString& path);

// `path` when `taken` says it is free; otherwise the first free "name (2).pdf",
// "name (3).pdf", ...; an empty path stays empty.
QString freeOutputPath(const QString& path, const std::function<bool(const QString&)>& taken);

} // namespace quarrow::printjob

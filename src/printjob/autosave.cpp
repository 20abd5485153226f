/*
 * Deletes a folder's files in repeated passes, each of which works by position in a listing that
 * shrinks as it goes.
 */
#include "printjob/autosave.h"

#include <QDir>
#include <QFile>

namespace quarrow::printjob {

namespace {
QStringList listFiles(const QString& folder)
{
    // Hidden and system files are not listed, as with the "*.*" search on Windows.
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}
} // namespace

void clearAutoSavePass(const QString& folder)
{
    const qsizetype initialCount = listFiles(folder).size();
    // Each deletion moves the rest up one place, so every second file is skipped: of a, b, c, d a
    // pass deletes a and c. With half left each time, rounded down, nine passes clear up to 511
    // deletable files.
    for (qsizetype position = 0; position < initialCount; ++position) {
        const QStringList files = listFiles(folder);
        if (position >= files.size())
            continue;
        QFile::remove(QDir(folder).filePath(files.at(position)));
    }
}

void clearAutoSave(const QString& folder)
{
    for (int group = 0; group < 3; ++group)
        for (int pass = 0; pass < 3; ++pass)
            clearAutoSavePass(folder);
}

} // namespace quarrow::printjob

#include "platform/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace quarrow::platform {

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString workFolder()
{
    return QDir::homePath() + QStringLiteral("/trellin");
}

QString autoSaveFolder()
{
    return workFolder() + QStringLiteral("/autosave");
}

bool folderExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isDir();
}

void ensureWorkFolders()
{
    if (folderExists(autoSaveFolder()))
        return;
    // Two separate attempts, as a parent that already exists must not stop the child.
    QDir().mkdir(workFolder());
    QDir().mkdir(autoSaveFolder());
}

QChar separator()
{
    return QLatin1Char('/');
}

bool endsWithSeparator(const QString& path)
{
    return path.endsWith(separator());
}

} // namespace quarrow::platform

#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <climits>

#include <unistd.h>

namespace quarrow::platform {

namespace {
constexpr auto kGuardName = "quarrow-office-guard";
} // namespace

QString programFolder()
{
    // The kernel's own link: the real executable, whatever the symbolic links or the
    // working folder it was started through, and usable before (or without) a
    // QCoreApplication and from any thread.
    static const QString folder = [] {
        char path[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0)
            return QDir::currentPath();
        return QFileInfo(QFile::decodeName(QByteArray(path, n))).absolutePath();
    }();
    return folder;
}

QString dataFolderFor(const QString& programFolder)
{
    const QDir bin(programFolder);
    if (bin.dirName() == QLatin1String("bin")) {
        const QString share = QDir::cleanPath(bin.filePath(QStringLiteral("../share/quarrow")));
        if (QFileInfo(share).isDir())
            return share;
    }
    return QDir::cleanPath(programFolder);
}

QString dataFolder()
{
    return dataFolderFor(programFolder());
}

QString officeGuardProgramFor(const QString& programFolder)
{
    const QDir bin(programFolder);
    for (const QString& candidate : {bin.filePath(QLatin1String(kGuardName)),
                                     bin.filePath(QStringLiteral("../libexec/quarrow/") + QLatin1String(kGuardName))}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return QDir::cleanPath(info.absoluteFilePath());
    }
    return {};
}

QString officeGuardProgram()
{
    static const QString guard = officeGuardProgramFor(programFolder());
    return guard;
}

QString userConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/quarrow");
}

QString desktopFolder()
{
    // Qt reads the XDG user-dirs file; without an entry it names ~/Desktop, which
    // need not exist.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return !desktop.isEmpty() && folderExists(desktop) ? desktop : QDir::homePath();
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

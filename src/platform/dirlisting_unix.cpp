// Folder listing on POSIX systems: one readdir pass per folder; the type comes
// from the directory entry where the file system gives it and from fstatat
// (following links, as the Windows attribute query does) where it does not.
// Sizes are only looked up for entries that match the pattern.

#include "platform/dirlisting.h"

#include <QFile>

#include <algorithm>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarrow::platform {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// A name that is not valid in the file-name encoding cannot be reached again
// through its decoded text; such entries are passed over.
bool roundTrips(const QString& name, const char* raw)
{
    if (!name.contains(QChar::ReplacementCharacter))
        return true;
    return QFile::encodeName(name) == QByteArray(raw);
}

} // namespace

DirListing listDirectory(const QString& folder, const QString& pattern)
{
    DirListing listing;
    const QByteArray path = QFile::encodeName(folder);
    if (path.isEmpty())
        return listing;

    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return listing;
    struct stat folderStat {};
    if (::fstat(fd, &folderStat) != 0) {
        ::close(fd);
        return listing;
    }
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return listing;
    }
    listing.opened = true;
    listing.id = {static_cast<quint64>(folderStat.st_dev), static_cast<quint64>(folderStat.st_ino)};

    const int dirFd = ::dirfd(dir.get());
    while (const dirent* raw = ::readdir(dir.get())) {
        const char* rawName = raw->d_name;
        if (rawName[0] == '.' && (rawName[1] == '\0' || (rawName[1] == '.' && rawName[2] == '\0')))
            continue;
        DirEntry entry;
        entry.name = QFile::decodeName(rawName);
        if (!roundTrips(entry.name, rawName))
            continue;

        struct stat st {};
        bool haveStat = false;
        switch (raw->d_type) {
        case DT_DIR:
            entry.isDirectory = true;
            break;
        case DT_LNK:
        case DT_UNKNOWN:
            if (::fstatat(dirFd, rawName, &st, 0) != 0)
                continue; // dangling link or gone meanwhile
            haveStat = true;
            entry.isDirectory = S_ISDIR(st.st_mode);
            break;
        default:
            entry.isDirectory = false;
            break;
        }

        entry.matches = matchesFilePattern(entry.name, pattern);
        if (entry.matches && !entry.isDirectory) {
            if (!haveStat && ::fstatat(dirFd, rawName, &st, 0) != 0)
                continue;
            entry.size = static_cast<qint64>(st.st_size);
        }
        listing.entries.push_back(std::move(entry));
    }

    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return nameLess(a.name, b.name); });
    return listing;
}

} // namespace quarrow::platform

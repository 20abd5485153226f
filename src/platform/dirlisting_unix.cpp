// Folder listing on POSIX systems: one readdir pass per folder; the type comes
// from the directory entry where the file system gives it and from fstatat
// (following links, as the Windows attribute query does) where it does not.
// Sizes and identities are only looked up for entries that match the pattern.

#include "platform/dirlisting.h"

#include "paths/filepath.h"

#include <QFile>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace quarrow::platform {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Devices of the virtual file systems mounted now, from the kernel's mount table.
// Read on each listing of a new device: mounts come and go while the program runs.
bool onVirtualMount(dev_t device)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wanted = QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
    while (!table.atEnd()) {
        const QByteArray line = table.readLine();
        // "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue"
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3 || fields.at(2) != wanted)
            continue;
        const qsizetype dash = line.indexOf(" - ");
        if (dash < 0)
            continue;
        const QByteArray type = line.mid(dash + 3).split(' ').value(0);
        if (isVirtualFileSystemType(QString::fromLatin1(type)))
            return true;
    }
    return false;
}

bool isVirtualFolder(int fd, dev_t device)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) == 0 && isVirtualFileSystemMagic(static_cast<quint64>(fs.f_type)))
        return true;
    // devtmpfs reports the magic of tmpfs; only the mount table tells it apart.
    // Looked up once per device.
    static std::mutex lock;
    static QSet<quint64> known, virtualDevices;
    const std::lock_guard guard(lock);
    const auto key = static_cast<quint64>(device);
    if (!known.contains(key)) {
        known.insert(key);
        if (onVirtualMount(device))
            virtualDevices.insert(key);
    }
    return virtualDevices.contains(key);
}

// For a file system that does not give the type in its directory entries.
bool isLinkAt(int dirFd, const char* name)
{
    struct stat own {};
    return ::fstatat(dirFd, name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
}

} // namespace

bool isVirtualFileSystemType(const QString& type)
{
    static const QStringList types = {
        QStringLiteral("proc"),       QStringLiteral("sysfs"),       QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),     QStringLiteral("cgroup"),      QStringLiteral("cgroup2"),
        QStringLiteral("debugfs"),    QStringLiteral("tracefs"),     QStringLiteral("securityfs"),
        QStringLiteral("pstore"),     QStringLiteral("bpf"),         QStringLiteral("configfs"),
        QStringLiteral("mqueue"),     QStringLiteral("binfmt_misc"), QStringLiteral("fusectl"),
        QStringLiteral("efivarfs"),   QStringLiteral("hugetlbfs"),   QStringLiteral("nsfs"),
        QStringLiteral("selinuxfs"),  QStringLiteral("rpc_pipefs"),  QStringLiteral("autofs"),
    };
    return types.contains(type);
}

bool isVirtualFileSystemMagic(quint64 magic)
{
    static constexpr quint64 magics[] = {
        0x9fa0,     // proc
        0x62656572, // sysfs
        0x1cd1,     // devpts
        0x27e0eb,   // cgroup
        0x63677270, // cgroup2
        0x64626720, // debugfs
        0x74726163, // tracefs
        0x73636673, // securityfs
        0x6165676c, // pstore
        0xcafe4a11, // bpf
        0x62656570, // configfs
        0x19800202, // mqueue
        0x42494e4d, // binfmt_misc
        0x65735543, // fusectl
        0xde5e81e4, // efivarfs
        0x958458f6, // hugetlbfs
        0x6e736673, // nsfs
        0xf97cff8c, // selinuxfs
        0x67596969, // rpc_pipefs
    };
    return std::find(std::begin(magics), std::end(magics), magic) != std::end(magics);
}

DirListing listDirectory(const QString& folder, const QString& pattern)
{
    DirListing listing;
    const QByteArray path = paths::encodePath(folder);
    if (path.isEmpty())
        return listing;

    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        listing.error = errno;
        return listing;
    }
    struct stat folderStat {};
    if (::fstat(fd, &folderStat) != 0) {
        listing.error = errno;
        ::close(fd);
        return listing;
    }
    listing.id = {static_cast<quint64>(folderStat.st_dev), static_cast<quint64>(folderStat.st_ino)};
    if (isVirtualFolder(fd, folderStat.st_dev)) {
        ::close(fd);
        listing.opened = true;
        listing.isVirtual = true;
        return listing;
    }
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
        listing.error = errno;
        ::close(fd);
        return listing;
    }
    listing.opened = true;

    const int dirFd = ::dirfd(dir.get());
    while (const dirent* raw = ::readdir(dir.get())) {
        const char* rawName = raw->d_name;
        if (rawName[0] == '.' && (rawName[1] == '\0' || (rawName[1] == '.' && rawName[2] == '\0')))
            continue;
        DirEntry entry;
        entry.name = paths::decodePath(rawName);

        struct stat st {};
        bool haveStat = false;
        entry.matches = matchesFilePattern(entry.name, pattern);
        switch (raw->d_type) {
        case DT_DIR:
            entry.isDirectory = true;
            break;
        case DT_LNK:
        case DT_UNKNOWN:
            entry.isLink = raw->d_type == DT_LNK;
            if (::fstatat(dirFd, rawName, &st, 0) != 0) {
                // A dangling or looping link, or gone meanwhile: the caller decides
                // whether the user must hear of it.
                entry.error = errno;
                entry.isLink = entry.isLink || isLinkAt(dirFd, rawName);
                listing.entries.push_back(std::move(entry));
                continue;
            }
            haveStat = true;
            entry.isDirectory = S_ISDIR(st.st_mode);
            entry.isLink = entry.isLink || isLinkAt(dirFd, rawName);
            break;
        default:
            entry.isDirectory = false;
            break;
        }

        if (entry.matches) {
            if (!haveStat && ::fstatat(dirFd, rawName, &st, 0) != 0) {
                entry.error = errno;
                listing.entries.push_back(std::move(entry));
                continue;
            }
            if (!entry.isDirectory)
                entry.size = static_cast<qint64>(st.st_size);
            entry.fileId = {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
        }
        listing.entries.push_back(std::move(entry));
    }

    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return nameLess(a.name, b.name); });
    return listing;
}

} // namespace quarrow::platform

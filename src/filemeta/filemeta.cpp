/*
 * Carries what a file has besides its content from one open descriptor to another: read() collects
 * owner, mode and extended attributes, and apply() puts them on a second file, in an order set by
 * the kernel's side effects. The first failure ends either call with a reason; apply() does not
 * take back the steps it has already done. Failures are told from errno, so it has to survive
 * until the message is built. folderOf() yields the folder that syncFolder() can then flush.
 */
#include "filemeta/filemeta.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace quarrow::filemeta {

namespace {

// The result is false in every case, so a bool function can report and leave in one statement;
// callers that return an optional ignore it. A null reason drops the text.
bool failed(QString* reason, const QString& what, int error)
{
    if (reason)
        *reason = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error)));
    return false;
}

// The names fd's file has attributes under; nullopt (errno set) when they cannot be listed.
std::optional<std::vector<QByteArray>> attributeNames(int fd)
{
    // The size is asked first and the list fetched second, so a name added between the two calls
    // makes the buffer too small. ERANGE then repeats both calls, eight times at most.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        // A file system without extended attributes counts as a file that has none, not as a
        // failure.
        if (size < 0)
            return errno == ENOTSUP ? std::optional(std::vector<QByteArray>{}) : std::nullopt;
        QByteArray list(size, '\0');
        // With a buffer size of zero the call would report the needed size again instead of
        // filling the list, so an empty list skips it.
        const ssize_t got = size == 0 ? 0 : ::flistxattr(fd, list.data(), size_t(list.size()));
        if (got < 0 && errno == ERANGE)
            continue; // grew meanwhile
        if (got < 0)
            return std::nullopt;
        std::vector<QByteArray> names;
        // Each name ends in a zero byte: "a\0b\0" splits into "a", "b" and an empty piece, which
        // is dropped. Cutting at got removes the padding when the list has shrunk since it was
        // measured.
        for (const QByteArray& name : list.left(got).split('\0'))
            if (!name.isEmpty())
                names.push_back(name);
        return names;
    }
    // Callers build their message from errno, so giving up needs a cause as well.
    errno = ERANGE;
    return std::nullopt;
}

// Works in the same two steps as attributeNames(). On nullopt errno tells the cause; ENODATA means
// that the name has gone since it was listed.
std::optional<QByteArray> attributeValue(int fd, const QByteArray& name)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = ::fgetxattr(fd, name.constData(), nullptr, 0);
        if (size < 0)
            return std::nullopt;
        QByteArray value(size, '\0');
        // An attribute may have an empty value: that gives an empty array, which is distinct from
        // nullopt.
        const ssize_t got = size == 0 ? 0 : ::fgetxattr(fd, name.constData(), value.data(), size_t(value.size()));
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return std::nullopt;
        value.truncate(got);
        return value;
    }
    errno = ERANGE;
    return std::nullopt;
}

// The system labels each new file by its own policy; a process without the right to
// relabel may not copy the label, and need not.
bool systemGiven(const QByteArray& name)
{
    return name.startsWith("security.");
}

} // namespace

std::optional<Metadata> read(int fd, QString* reason)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        failed(reason, QCoreApplication::translate("quarrow", "cannot read the file's owner and mode"), errno);
        return std::nullopt;
    }
    Metadata metadata;
    metadata.owner = st.st_uid;
    metadata.group = st.st_gid;
    // The mask drops the file type: 0100644 becomes 0644.
    metadata.mode = st.st_mode & 07777;
    const std::optional<std::vector<QByteArray>> names = attributeNames(fd);
    if (!names) {
        failed(reason, QCoreApplication::translate("quarrow", "cannot read the file's attributes"), errno);
        return std::nullopt;
    }
    for (const QByteArray& name : *names) {
        const std::optional<QByteArray> value = attributeValue(fd, name);
        if (!value) {
            if (errno == ENODATA)
                continue; // gone meanwhile
            failed(reason, QCoreApplication::translate("quarrow", "cannot read the file's attribute %1").arg(QString::fromUtf8(name)),
                   errno);
            return std::nullopt;
        }
        metadata.attributes.emplace_back(name, *value);
    }
    return metadata;
}

bool apply(int fd, const Metadata& metadata, QString* reason)
{
    // The present owner is read so that fchown runs only on a difference; a process without the
    // right to change owners can still handle files that already match.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failed(reason, QCoreApplication::translate("quarrow", "cannot read the new file's owner"), errno);
    // Owner first: a change of owner clears the set-id bits the mode then sets.
    if ((st.st_uid != metadata.owner || st.st_gid != metadata.group) && ::fchown(fd, metadata.owner, metadata.group) != 0)
        return failed(reason, QCoreApplication::translate("quarrow", "cannot keep the document's owner"), errno);
    const std::optional<std::vector<QByteArray>> present = attributeNames(fd);
    if (!present)
        return failed(reason, QCoreApplication::translate("quarrow", "cannot read the new file's attributes"), errno);
    for (const QByteArray& name : *present) {
        const bool kept = std::any_of(metadata.attributes.begin(), metadata.attributes.end(),
                                      [&](const auto& attribute) { return attribute.first == name; });
        // ENODATA means the attribute is gone already, which is the result wanted.
        if (!kept && !systemGiven(name) && ::fremovexattr(fd, name.constData()) != 0 && errno != ENODATA)
            return failed(reason, QCoreApplication::translate("quarrow", "cannot remove the attribute %1").arg(QString::fromUtf8(name)),
                          errno);
    }
    if (::fchmod(fd, metadata.mode) != 0)
        return failed(reason, QCoreApplication::translate("quarrow", "cannot keep the document's permissions"), errno);
    // The access ACL after the mode: it carries the group class bits of the mode itself.
    for (const auto& [name, value] : metadata.attributes) {
        // Flags of 0 create the attribute or replace one already there, so a name that both files
        // have is no error.
        if (::fsetxattr(fd, name.constData(), value.constData(), size_t(value.size()), 0) != 0) {
            if (systemGiven(name))
                continue;
            return failed(reason, QCoreApplication::translate("quarrow", "cannot keep the document's attribute %1").arg(QString::fromUtf8(name)),
                          errno);
        }
    }
    return true;
}

bool syncFolder(const QByteArray& folder, QString* reason)
{
    // O_DIRECTORY refuses anything but a folder, and a read-only descriptor is enough for fsync.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failed(reason, QCoreApplication::translate("quarrow", "cannot sync the folder"), errno);
    // A file system that cannot sync a folder (EINVAL) keeps its names by other means.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    // Saved here because close() may overwrite errno.
    const int error = errno;
    ::close(fd);
    return ok || failed(reason, QCoreApplication::translate("quarrow", "cannot sync the folder"), error);
}

// "/a/b.doc" gives "/a", "/b.doc" gives "/" and "b.doc" gives ".".
QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

} // namespace quarrow::filemeta

#pragma once

// A document rewritten through a new file and a rename is a new inode: its owner, mode,
// POSIX ACLs and extended attributes are those of whoever wrote it, unless they are
// carried over. These steps work on open descriptors, so that what is read and what is
// changed are the very files meant, whatever happens to their names meanwhile.

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace quarrow::filemeta {

struct Metadata {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0; // permission bits, set-id and sticky bits
    // Every extended attribute this process can read, the POSIX ACLs
    // ("system.posix_acl_access") among them, by name.
    std::vector<std::pair<QByteArray, QByteArray>> attributes;
};

// What fd's file carries; nullopt with the reason when it cannot be read.
std::optional<Metadata> read(int fd, QString* reason);

// Gives fd's file the owner, mode and attributes of metadata, and takes away
// attributes it has that metadata lacks (an ACL inherited from its folder). False with
// the reason when one of them cannot be given: the file would not be what it replaces.
// A security label the system gives each file by its own rules is left to the system.
bool apply(int fd, const Metadata& metadata, QString* reason);

// Makes a rename or a new name in folder last: fsync of the folder itself.
bool syncFolder(const QByteArray& folder, QString* reason);

// The folder part of a path given as bytes ("." for a bare name).
QByteArray folderOf(const QByteArray& path);

} // namespace quarrow::filemeta

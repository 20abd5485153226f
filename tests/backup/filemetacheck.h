#pragma once

// What a file is besides its bytes, as the tests compare it before and after a replace
// or a restore, read through plain system calls.

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>

#include <sys/stat.h>
#include <sys/xattr.h>

namespace quarrow::filemetatest {

// A POSIX access ACL (the kernel's xattr form): owner rw, one more user rw, group r,
// mask rw, others none.
inline QByteArray accessAcl(quint32 user)
{
    QByteArray acl;
    const auto add = [&acl](quint16 tag, quint16 perm, quint32 id) {
        acl.append(reinterpret_cast<const char*>(&tag), 2);
        acl.append(reinterpret_cast<const char*>(&perm), 2);
        acl.append(reinterpret_cast<const char*>(&id), 4);
    };
    const quint32 version = 2, none = 0xffffffffu;
    acl.append(reinterpret_cast<const char*>(&version), 4);
    add(0x01, 6, none);
    add(0x02, 6, user);
    add(0x04, 4, none);
    add(0x10, 6, none);
    add(0x20, 0, none);
    return acl;
}

struct Meta {
    ino_t inode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    QMap<QByteArray, QByteArray> attributes;
    bool operator==(const Meta& o) const
    {
        return owner == o.owner && group == o.group && mode == o.mode && attributes == o.attributes;
    }
};

inline Meta metaOf(const QString& path)
{
    const QByteArray raw = QFile::encodeName(path);
    struct stat st {};
    Meta meta;
    if (::stat(raw.constData(), &st) != 0)
        return meta;
    meta.inode = st.st_ino;
    meta.owner = st.st_uid;
    meta.group = st.st_gid;
    meta.mode = st.st_mode & 07777;
    char names[4096];
    const ssize_t n = ::listxattr(raw.constData(), names, sizeof names);
    for (const QByteArray& name : QByteArray(names, n > 0 ? n : 0).split('\0')) {
        if (name.isEmpty())
            continue;
        char value[4096];
        const ssize_t v = ::getxattr(raw.constData(), name.constData(), value, sizeof value);
        meta.attributes.insert(name, QByteArray(value, v > 0 ? v : 0));
    }
    return meta;
}

} // namespace quarrow::filemetatest

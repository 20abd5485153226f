#include "index/documentkey.h"

#include "paths/filepath.h"

#include <sys/stat.h>

namespace quarrow::index {

std::optional<DocumentKey> documentKey(const QString& path)
{
    // The paths library keeps every byte of a name that is not UTF-8: Qt's conversions
    // would turn such a name into one that cannot be found, or into another file's key.
    const QString real = paths::canonicalPath(path);
    if (real.isEmpty())
        return std::nullopt;
    struct stat st {};
    if (::stat(paths::encodePath(real).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    DocumentKey key;
    key.realPath = real;
    key.size = qint64(st.st_size);
    key.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    key.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    key.inode = qint64(st.st_ino);
    key.device = qint64(st.st_dev);
    return key;
}

} // namespace quarrow::index

// Each document once: what makes two job-list entries one document.

#include "joblist/joblist.h"

#include "paths/filepath.h"

#include <sys/stat.h>

namespace quarrow::joblist {

QString documentKey(const QString& path)
{
    // By the bytes of the name (paths/filepath.h), following links: a link and its
    // target, and two hard links, are one file, and so one document.
    struct stat st {};
    const QByteArray bytes = paths::encodePath(path);
    if (!bytes.isEmpty() && ::stat(bytes.constData(), &st) == 0)
        return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
    // No file: the run will say so for each distinct name; two spellings of one
    // absolute path are still one name. "/" cannot begin the key above.
    return paths::absolutePath(path);
}

bool DocumentSet::insert(const QString& path)
{
    const QString key = documentKey(path);
    if (m_keys.contains(key))
        return false;
    m_keys.insert(key);
    return true;
}

bool DocumentSet::contains(const QString& path) const
{
    return m_keys.contains(documentKey(path));
}

void keepEachDocumentOnce(QStringList& entries)
{
    DocumentSet seen;
    entries.removeIf([&seen](const QString& entry) { return !seen.insert(entry); });
}

} // namespace quarrow::joblist

/*
 * Gathers the names touched in one folder through an inotify descriptor. The constructor starts
 * the watch, touched() drains the queued events, and the destructor closes the descriptor, which
 * ends the watch as well.
 */
#include "folderwatch.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

namespace quarrow::test {

FolderWatch::FolderWatch(const QString& folder)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0)
        m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                      IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM
                                          | IN_MOVED_TO | IN_DELETE);
}

FolderWatch::~FolderWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QStringList FolderWatch::touched()
{
    QStringList names;
    if (m_fd < 0)
        return names;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        // The descriptor is non-blocking, so an empty queue gives -1 here and ends the loop
        // instead of hanging the test.
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0) {
                const QString name = QFile::decodeName(event->name);
                if (!names.contains(name))
                    names << name;
            }
            // Events vary in length, and len includes the padding after the name.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return names;
}

} // namespace quarrow::test

/*
 * Takes write access to a folder away for the lifetime of one object, by a read-only bind mount
 * for root and by permissions for other users. The constructor then tries to create a file to
 * prove the effect, and the destructor undoes whichever step succeeded.
 */
#include "readonlyfolder.h"

#include <QFile>

#include <sys/mount.h>
#include <fcntl.h>
#include <unistd.h>

namespace quarrow::test {

ReadOnlyFolder::ReadOnlyFolder(QString folder) : m_folder(std::move(folder))
{
    const QByteArray raw = QFile::encodeName(m_folder);
    if (::geteuid() == 0) {
        m_mounted = ::mount(raw.constData(), raw.constData(), nullptr, MS_BIND, nullptr) == 0;
        // Linux ignores the read-only flag on the call that makes a bind mount, so a second,
        // remounting call has to set it.
        if (m_mounted && ::mount(nullptr, raw.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            m_failure = QStringLiteral("a read-only bind mount cannot be made here");
        else if (!m_mounted)
            m_failure = QStringLiteral("a bind mount cannot be made here");
    } else {
        m_chmodded = QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (!m_chmodded)
            m_failure = QStringLiteral("the folder's permissions cannot be changed");
    }
    if (m_failure.isEmpty()) {
        const int fd = ::open((raw + "/probe").constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink((raw + "/probe").constData());
            m_failure = QStringLiteral("the folder is still writable");
        }
    }
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    // Detaching works even while something still has a file open below the folder.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    if (m_chmodded)
        QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace quarrow::test

#pragma once

#include <QString>

// Makes a folder read-only for the test's own user, root included (root writes
// anywhere: a read-only bind mount over the folder), and writable again when it goes.
namespace quarrow::test {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Empty when nothing can be written there now, otherwise why not.
    QString failure() const { return m_failure; }

private:
    QString m_folder;
    QString m_failure;
    bool m_mounted = false;
    bool m_chmodded = false;
};

} // namespace quarrow::test

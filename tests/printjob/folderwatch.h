#pragma once

#include <QString>
#include <QStringList>

// Every name created, written, renamed, removed or changed in its attributes in one
// folder while the watch lives (inotify): catches a lock or temporary file beside a
// user's document even when it lives only for a moment.
namespace quarrow::test {

class FolderWatch {
public:
    explicit FolderWatch(const QString& folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool isValid() const { return m_watch >= 0; }
    // The names touched since the watch began (or since the last call), in order,
    // each once.
    QStringList touched();

private:
    int m_fd = -1;
    int m_watch = -1;
};

} // namespace quarrow::test

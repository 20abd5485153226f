#pragma once

// What the tests of links and hostile documents need: a tiny HTTP server on 127.0.0.1 that
// records every request, a watch on a named pipe that notices when anything opens it,
// and a rewrite of the parts of an OOXML package (to turn an embedded picture into a
// linked one, which the office never writes itself).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

namespace quarrow::enginetest {

class LinkServer {
public:
    LinkServer();
    ~LinkServer();
    LinkServer(const LinkServer&) = delete;
    LinkServer& operator=(const LinkServer&) = delete;

    bool listening() const { return m_fd >= 0; }
    int port() const { return m_port; }
    QString url(const QString& name) const;
    // The request lines since the last call.
    QStringList takeRequests();

private:
    void serve();

    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    QStringList m_requests;
    std::thread m_thread;
};

// A named pipe: whoever opens it for reading is counted and gets an empty file at
// once (a pipe nobody writes would block the reader).
class PipeWatch {
public:
    explicit PipeWatch(const QString& path);
    ~PipeWatch();
    PipeWatch(const PipeWatch&) = delete;
    PipeWatch& operator=(const PipeWatch&) = delete;

    bool made() const { return m_made; }
    int takeOpens() { return m_opens.exchange(0); }

private:
    QString m_path;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_opens{0};
    std::thread m_thread;
};

// A watch on a regular file: counts every open of it and every read from it, by anyone
// (inotify IN_OPEN / IN_ACCESS), since the last call.
class OpenWatch {
public:
    explicit OpenWatch(const QString& path);
    ~OpenWatch();
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool watching() const { return m_watch >= 0; }
    int takeOpens();

private:
    int m_fd = -1;
    int m_watch = -1;
};

// The parts of a zip package by name, in package order; empty when it cannot be read.
QList<std::pair<QString, QByteArray>> readZip(const QString& path);
// A part too large to hold in memory: head, count times unit, tail.
struct LargePart {
    QString name;
    QByteArray head;
    QByteArray unit;
    qint64 count = 0;
    QByteArray tail;
};
// Writes the parts as a zip package (stored, no compression), and the large part when
// it has a name, deflated (a zip bomb when it is large enough; under 4 GB unpacked).
bool writeZip(const QString& path, const QList<std::pair<QString, QByteArray>>& parts,
              const LargePart& large = {});

} // namespace quarrow::enginetest

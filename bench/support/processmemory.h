#pragma once

// How much memory processes hold, as Linux reports it under /proc: what the benchmarks
// and tests read to watch the office grow. Plain file reads, safe from any thread.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include <map>
#include <vector>

namespace quarrow::procmem {

// Resident bytes of one process; 0 when it is gone or unknown.
inline qint64 residentBytes(qint64 pid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * qint64(::sysconf(_SC_PAGESIZE));
}

// The short name of a process's program ("soffice.bin"); empty when it is gone.
inline QByteArray processName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
}

// The process and every process below it, root first.
inline std::vector<qint64> processTree(qint64 root)
{
    std::map<qint64, std::vector<qint64>> children;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : pids) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The program name in parentheses may hold spaces: the fields follow its last ')'.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children[fields.at(1).toLongLong()].push_back(pid);
    }
    std::vector<qint64> tree;
    std::vector<qint64> todo{root};
    while (!todo.empty()) {
        const qint64 pid = todo.back();
        todo.pop_back();
        tree.push_back(pid);
        for (qint64 child : children[pid])
            todo.push_back(child);
    }
    return tree;
}

// Resident bytes of the process and every process below it.
inline qint64 treeResidentBytes(qint64 root)
{
    qint64 total = 0;
    for (qint64 pid : processTree(root))
        total += residentBytes(pid);
    return total;
}

} // namespace quarrow::procmem

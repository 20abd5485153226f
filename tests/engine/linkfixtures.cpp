#include "linkfixtures.h"

#include <QFile>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <chrono>
#include <cstring>

namespace quarrow::enginetest {

namespace {

// A 1x1 PNG picture.
const QByteArray& picture()
{
    static const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
    return png;
}

void sendAll(int fd, const QByteArray& data)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += n;
    }
}

quint16 le16(const QByteArray& b, qsizetype at)
{
    return quint16(quint8(b[at])) | quint16(quint8(b[at + 1])) << 8;
}

quint32 le32(const QByteArray& b, qsizetype at)
{
    return quint32(le16(b, at)) | quint32(le16(b, at + 2)) << 16;
}

void put16(QByteArray& b, quint32 v)
{
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}

void put32(QByteArray& b, quint32 v)
{
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

QByteArray inflateRaw(const QByteArray& data, qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : QByteArray();
}

} // namespace

LinkServer::LinkServer()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_fd, 16) != 0
        || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { serve(); });
}

LinkServer::~LinkServer()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

QString LinkServer::url(const QString& name) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(name);
}

QStringList LinkServer::takeRequests()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_requests, {});
}

void LinkServer::serve()
{
    while (!m_stop) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        QByteArray head;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!head.contains("\r\n\r\n") && std::chrono::steady_clock::now() < until) {
            pollfd c{client, POLLIN, 0};
            if (::poll(&c, 1, 50) <= 0)
                continue;
            char buf[4096];
            const ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            head.append(buf, n);
        }
        {
            std::lock_guard lock(m_mutex);
            m_requests << QString::fromLatin1(head.left(head.indexOf("\r\n")));
        }
        QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: "
                           + QByteArray::number(picture().size()) + "\r\n\r\n";
        if (!head.startsWith("HEAD"))
            reply += picture();
        sendAll(client, reply);
        ::close(client);
    }
}

PipeWatch::PipeWatch(const QString& path) : m_path(path)
{
    m_made = ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
    if (!m_made)
        return;
    m_thread = std::thread([this] {
        const QByteArray name = QFile::encodeName(m_path);
        while (!m_stop) {
            // Opening the writing end succeeds only while a reader has it open.
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ++m_opens;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

PipeWatch::~PipeWatch()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_made)
        ::unlink(QFile::encodeName(m_path).constData());
}

OpenWatch::OpenWatch(const QString& path)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0)
        m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS);
}

OpenWatch::~OpenWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int OpenWatch::takeOpens()
{
    int events = 0;
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n <= 0)
            return events;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buf + at);
            if (event->mask & (IN_OPEN | IN_ACCESS))
                ++events;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

QList<std::pair<QString, QByteArray>> readZip(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray zip = f.readAll();
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > zip.size())
        return {};
    const int count = le16(zip, end + 10);
    qsizetype at = le32(zip, end + 16);
    QList<std::pair<QString, QByteArray>> parts;
    for (int i = 0; i < count; ++i) {
        if (at + 46 > zip.size() || le32(zip, at) != 0x02014b50)
            return {};
        const int method = le16(zip, at + 10);
        const quint32 packed = le32(zip, at + 20);
        const quint32 size = le32(zip, at + 24);
        const int nameLength = le16(zip, at + 28);
        const int extra = le16(zip, at + 30);
        const int comment = le16(zip, at + 32);
        const quint32 local = le32(zip, at + 42);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLength));
        at += 46 + nameLength + extra + comment;
        if (qsizetype(local) + 30 > zip.size())
            return {};
        const qsizetype data = local + 30 + le16(zip, local + 26) + le16(zip, local + 28);
        const QByteArray raw = zip.mid(data, packed);
        QByteArray content;
        if (method == 0)
            content = raw;
        else if (method == 8)
            content = inflateRaw(raw, size);
        if (content.size() != qsizetype(size))
            return {};
        parts.append({name, content});
    }
    return parts;
}

namespace {

// The large part deflated: its packed bytes, CRC and unpacked size.
struct Packed {
    QByteArray data;
    quint32 crc = 0;
    quint64 size = 0;
};

Packed deflateLarge(const LargePart& large)
{
    Packed packed;
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return packed;
    QByteArray block = large.unit.repeated(qMax<qsizetype>(1, (1 << 20) / qMax<qsizetype>(1, large.unit.size())));
    const qint64 perBlock = large.unit.isEmpty() ? 0 : block.size() / large.unit.size();
    char buf[1 << 16];
    auto feed = [&](const QByteArray& bytes, bool last) {
        packed.crc = quint32(crc32(packed.crc, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
        packed.size += quint64(bytes.size());
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
        z.avail_in = uInt(bytes.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            packed.data.append(buf, qsizetype(sizeof buf - z.avail_out));
        } while (z.avail_out == 0);
    };
    feed(large.head, false);
    qint64 left = large.count;
    while (perBlock > 0 && left > 0) {
        const qint64 n = qMin(left, perBlock);
        feed(n == perBlock ? block : large.unit.repeated(n), false);
        left -= n;
    }
    feed(large.tail, true);
    deflateEnd(&z);
    return packed;
}

} // namespace

bool writeZip(const QString& path, const QList<std::pair<QString, QByteArray>>& parts, const LargePart& large)
{
    QByteArray out;
    QByteArray central;
    int count = 0;
    auto add = [&](const QString& name, const QByteArray& data, quint32 crc, quint64 size, bool deflated) {
        const QByteArray n = name.toUtf8();
        const quint32 offset = quint32(out.size());
        const int method = deflated ? 8 : 0;
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0);  // flags
        put16(out, method);
        put16(out, 0);  // time
        put16(out, 0x21); // date: 1980-01-01
        put32(out, crc);
        put32(out, quint32(data.size()));
        put32(out, quint32(size));
        put16(out, quint32(n.size()));
        put16(out, 0);
        out += n;
        out += data;
        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 20);
        put16(central, 0);
        put16(central, method);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, quint32(data.size()));
        put32(central, quint32(size));
        put16(central, quint32(n.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central += n;
        ++count;
    };
    for (const auto& [name, content] : parts) {
        if (name == large.name)
            continue;
        add(name, content, quint32(crc32(0, reinterpret_cast<const Bytef*>(content.constData()), uInt(content.size()))),
            quint64(content.size()), false);
    }
    if (!large.name.isEmpty()) {
        const Packed packed = deflateLarge(large);
        if (packed.size >= (quint64(1) << 32))
            return false;
        add(large.name, packed.data, packed.crc, packed.size, true);
    }
    const quint32 centralAt = quint32(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(count));
    put16(out, quint32(count));
    put32(out, quint32(central.size()));
    put32(out, centralAt);
    put16(out, 0);
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(out) == out.size();
}

} // namespace quarrow::enginetest
